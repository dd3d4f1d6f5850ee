#pragma once
// The two commands of a launcher whose page is shown in a browser window (the player's browser
// rather than a window of the launcher's own): the page asks whether it is in one, and offers a
// "Quit launcher" control there, since closing the browser window is not the only way out.
#include <vector>

#include "commands/command.hpp"

namespace frostmarch {

struct BrowserWindow {
  // The launcher's own window could not be shown because the WebView2 runtime is missing; the page
  // then says how to get it.
  bool webview2_missing = false;
};

// get_browser_window → {"webview2_missing": bool}; quit_launcher → null, then the launcher ends.
std::vector<CommandSpec> browser_window_commands(BrowserWindow window);

}  // namespace frostmarch
