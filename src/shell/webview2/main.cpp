// wow-frostmarch-launcher.exe: the launcher for Windows, a program of the graphical subsystem that
// reads no command line. It serves its page and bridge on loopback (the web shell: a per-run
// token, Host and Origin checks) and shows the page in a browser window: an Edge app window, or
// else the default browser. The page then says how to get the WebView2 runtime when it is
// missing, and offers "Quit launcher"; the launcher ends when that window is closed.
#include <windows.h>

#include <string>

#include "app/assets.hpp"
#include "app/command_table.hpp"
#include "build_config.hpp"
#include "commands/dispatcher.hpp"
#include "platform/native_platform.hpp"
#include "platform/process_start.hpp"
#include "platform/win32_text.hpp"
#include "shell/web/browser_window_commands.hpp"
#include "shell/web/web_shell.hpp"
#include "shell/webview2/browser_window.hpp"
#include "shell/webview2/webview2_runtime.hpp"

namespace {

// Before the page exists, a message box is the only place the player can read a failure.
void tell_player(const std::string& text, UINT icon) {
  const std::wstring title = frostmarch::win32::widen(frostmarch::build::kProductName);
  MessageBoxW(nullptr, frostmarch::win32::widen(text).c_str(), title.c_str(), MB_OK | icon);
}

}  // namespace

int main() {
  using namespace frostmarch;
  prepare_process();
  NativePlatform platform;

  auto commands = launcher_commands();
  const BrowserWindow window{.webview2_missing = !installed_webview2_version()};
  for (auto& command : browser_window_commands(window)) commands.push_back(std::move(command));
  WebShell shell(Dispatcher(std::move(commands)), platform, std::make_shared<AppState>(), launcher_page_files());

  // A free port of its own each run: a page left open by an earlier run can never call this one.
  auto address = shell.bind(0);
  if (!address) {
    tell_player("Running the launcher failed: " + address.error(), MB_ICONERROR);
    return 1;
  }
  shell.end_when_page_closed({});
  if (auto opened = open_browser_window(platform, *address, build::kAppId); !opened) {
    tell_player("The launcher could not open its window (" + opened.error() + ").\n\nOpen " + *address +
                    " in your web browser to use it; the launcher keeps running for two minutes.",
                MB_ICONWARNING);
  }
  const auto served = shell.run();
  if (!served) {
    tell_player("Running the launcher failed: " + served.error(), MB_ICONERROR);
    return 1;
  }
  return *served;
}
