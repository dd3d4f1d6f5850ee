#pragma once
// What the launcher's web view does with the page's navigations, new-window requests and
// window-close requests: it stays on the page's own origin, hands web addresses the player clicked
// to the system browser, never opens a second window, and closes the launcher's window when the
// page asks to.
#include <functional>
#include <string>

#include "core/result.hpp"
#include "shell/webview2/com_objects.hpp"

namespace frostmarch::webview2 {

struct PageEvents {
  std::string page_origin;                                  // "http://127.0.0.1:PORT"
  std::function<void(const std::string&)> open_in_browser;  // the system's default handler
  std::function<void()> close_window;
};

// Registers the three handlers on `web_view`; they live as long as the web view.
Status subscribe_page_events(const ComRef<WebView>& web_view, PageEvents events);

}  // namespace frostmarch::webview2
