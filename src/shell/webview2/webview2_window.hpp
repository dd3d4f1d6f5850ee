#pragma once
// The launcher's own window on Windows: a native window whose whole content is a WebView2 web view
// showing the launcher's page. The page comes from the web shell on loopback, so the web view
// needs no host objects: the page's script reaches the launcher over HTTP as in a browser, with the
// bridge's token that the window gives each of its documents before they run. The served page
// holds no token, so another program that fetches it cannot call the launcher.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace frostmarch {

struct PageWindowSettings {
  std::wstring title;
  SIZE size{1280, 720};  // logical pixels, when not maximised
  SIZE minimum{480, 360};
  int icon_resource = 1;  // the program's icon resource
  std::filesystem::path data_folder;          // the web view's profile
  std::filesystem::path window_state_file;    // written when the window closes; empty for none
  std::function<void(const std::string&)> open_in_browser;  // the system's default handler
};

class WebView2Window {
 public:
  // Creates the window, hidden, and its web view through the runtime's EmbeddedBrowserWebView.dll
  // at `runtime`, waiting until the runtime has started. An error when it cannot start (the
  // environment or the controller fails, or neither comes within half a minute): nothing is shown
  // then, and the launcher shows its page some other way.
  static Result<std::unique_ptr<WebView2Window>> create(const std::filesystem::path& runtime,
                                                        PageWindowSettings settings);
  ~WebView2Window();
  WebView2Window(const WebView2Window&) = delete;
  WebView2Window& operator=(const WebView2Window&) = delete;

  // Sets the web view up (no developer tools, no zoom, no context menu, no host objects; the page's
  // origin is the only one it follows; `bridge_token` given to the documents of that origin), shows
  // the window where the player left it (maximised the first time) and opens `page_address`.
  Status show(const std::string& page_address, const std::string& bridge_token);
  // Runs the window's message loop until the window has been closed: by the player, by the page,
  // or through close().
  void run();
  // Asks the window to close; callable from any thread.
  void close();
  // Asks the window to minimise itself; callable from any thread.
  void minimise();

 private:
  struct Impl;
  explicit WebView2Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace frostmarch
