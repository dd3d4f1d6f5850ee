#pragma once
// The web shell's command line: read at its start, and written again for the launcher that takes
// its place after a self-update, which must serve the page on the same port, for the same game
// folder and in the same kind of window, or a page left open would wait for it in vain.
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "shell/web/browser_window_commands.hpp"

namespace frostmarch {

inline constexpr int kDefaultWebShellPort = 1430;

struct WebShellOptions {
  int port = kDefaultWebShellPort;
  PlatformOverrides platform;
  std::optional<BrowserWindow> browser_window;
};

// --port N, --game-dir DIR, --screen WxH and --browser-window webview2-missing|webview2-present, each
// with its value; nullopt for anything else.
std::optional<WebShellOptions> parse_web_shell_options(const std::vector<std::string>& words);

// The words that start the web shell as `options` describe it, listening on `port` (the port it
// was given, or the one it picked for 0). The game folder is written as an absolute path: the
// successor starts in another working folder.
std::vector<std::string> web_shell_arguments(const WebShellOptions& options, int port);

}  // namespace frostmarch
