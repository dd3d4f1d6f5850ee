// wow-frostmarch-launcher.exe: the launcher for Windows, a program of the graphical subsystem that
// reads no command line. It serves its page and bridge on loopback (the web shell: Host and Origin
// checks, a per-run token that only its own window hands its page, and for a browser a one-time
// address) and shows the page in a window of its own through the WebView2 runtime. Where the runtime is missing or does not start, it shows the page in a browser window
// instead: an Edge app window, or else the default browser; the page then says how to get the
// runtime when it is missing, and offers "Quit launcher", and the launcher ends when that window
// is closed.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/command_table.hpp"
#include "app/launcher_log.hpp"
#include "build_config.hpp"
#include "commands/folder_writer.hpp"
#include "config/game_folder.hpp"
#include "platform/folder_lock.hpp"
#include "platform/native_platform.hpp"
#include "platform/process_start.hpp"
#include "platform/win32_text.hpp"
#include "shell/web/browser_window_commands.hpp"
#include "shell/web/web_shell.hpp"
#include "shell/webview2/browser_window.hpp"
#include "shell/webview2/launcher_folders.hpp"
#include "shell/webview2/webview2_runtime.hpp"
#include "shell/webview2/webview2_window.hpp"

namespace {

using namespace frostmarch;

// Before the page exists, a message box is the only place the player can read a failure.
void tell_player(const std::string& text, UINT icon) {
  const std::wstring title = win32::widen(build::kProductName);
  MessageBoxW(nullptr, win32::widen(text).c_str(), title.c_str(), MB_OK | icon);
}

// The launcher's own window, when the WebView2 runtime is there and starts.
std::unique_ptr<WebView2Window> open_own_window(Platform& platform) {
  const auto runtime = find_webview2_client();
  const auto folder = launcher_data_folder(build::kAppId);
  if (!runtime || !folder) return nullptr;
  auto window = WebView2Window::create(
      *runtime, {.title = win32::widen(build::kProductName),
                 .data_folder = *folder / "webview2",
                 .window_state_file = *folder / "window-state.json",
                 .open_in_browser = [&platform](const std::string& address) { (void)platform.open_url(address); }});
  return window ? std::move(window).value() : nullptr;
}

int run_in_own_window(WebView2Window& window, Platform& platform) {
  WebShell shell(launcher_commands(), platform);
  shell.minimise_window_with([&window] { window.minimise(); });
  // A free port of its own each run: a page left open by an earlier run can never call this one.
  auto address = shell.bind(0);
  if (!address) {
    tell_player("Running the launcher failed: " + address.error(), MB_ICONERROR);
    return 1;
  }
  // The server ends when the window closes, or by itself when a command ends the launcher (the
  // self-update), which then closes the window.
  Result<int> served = 0;
  std::thread server([&] {
    served = shell.run();
    window.close();
  });
  if (auto shown = window.show(*address, shell.token()); !shown) {
    shell.stop();
    server.join();
    tell_player("The launcher could not show its window: " + shown.error(), MB_ICONERROR);
    return 1;
  }
  window.run();
  shell.stop();
  server.join();
  if (!served) {
    tell_player("Running the launcher failed: " + served.error(), MB_ICONERROR);
    return 1;
  }
  return *served;
}

int run_in_browser_window(Platform& platform) {
  auto commands = launcher_commands();
  const BrowserWindow window{.webview2_missing = !installed_webview2_version()};
  for (auto& command : browser_window_commands(window)) commands.push_back(std::move(command));
  WebShell shell(std::move(commands), platform);

  auto address = shell.bind(0);
  if (!address) {
    tell_player("Running the launcher failed: " + address.error(), MB_ICONERROR);
    return 1;
  }
  shell.end_when_page_closed({});
  if (auto opened = open_browser_window(platform, shell.browser_address(), build::kAppId); !opened) {
    tell_player("The launcher could not open its window (" + opened.error() + ").\n\nOpen " + shell.browser_address() +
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

}  // namespace

int main() {
  prepare_process();
  NativePlatform platform;
  start_launcher_log(platform, "wow-frostmarch-launcher");
  // One launcher window per game folder: a second launcher on the folder says that one is open.
  std::optional<FolderLock> window_claim;
  if (auto folder = locate_game_folder(platform)) {
    auto claim = FolderLock::try_take(window_lock_path(*folder));
    if (claim && !*claim) {
      tell_player("The launcher is already open.", MB_ICONINFORMATION);
      return 0;
    }
    if (claim) window_claim = std::move(*std::move(claim).value());
  }
  if (auto window = open_own_window(platform)) return run_in_own_window(*window, platform);
  return run_in_browser_window(platform);
}
