// wow-frostmarch-launcher.exe: the launcher for Windows, a program of the graphical subsystem that
// reads no command line. It serves its page and bridge on loopback (the web shell: Host and Origin
// checks, a per-run token that only its own window hands its page, and for a browser a one-time
// address) and shows the page in a window of its own through the WebView2 runtime. Where the runtime is missing or does not start, it shows the page in a browser window
// instead: an Edge app window, or else the default browser; the page then says how to get the
// runtime when it is missing, and offers "Quit launcher", and the launcher ends when that window
// is closed. When no page has come a few seconds after, a message box gives its address and says
// how to get the runtime; with still none long after, the launcher ends with a failure status.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/command_table.hpp"
#include "app/launcher_log.hpp"
#include "build_config.hpp"
#include "commands/folder_writer.hpp"
#include "config/game_folder.hpp"
#include "core/log.hpp"
#include "platform/folder_lock.hpp"
#include "platform/native_platform.hpp"
#include "platform/process_start.hpp"
#include "platform/win32_text.hpp"
#include "shell/web/browser_window_commands.hpp"
#include "shell/web/no_page_notice.hpp"
#include "shell/web/web_shell.hpp"
#include "shell/webview2/browser_window.hpp"
#include "shell/webview2/launcher_folders.hpp"
#include "shell/webview2/player_message.hpp"
#include "shell/webview2/webview2_runtime.hpp"
#include "shell/webview2/webview2_window.hpp"

namespace {

using namespace frostmarch;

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

int run_in_own_window(WebView2Window& window, Platform& platform, const PlayerMessages& messages) {
  WebShell shell(launcher_commands(), platform);
  shell.minimise_window_with([&window] { window.minimise(); });
  // A free port of its own each run: a page left open by an earlier run can never call this one.
  auto address = shell.bind(0);
  if (!address) {
    messages.tell("Running the launcher failed: " + address.error(), MB_ICONERROR);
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
    messages.tell("The launcher could not show its window: " + shown.error(), MB_ICONERROR);
    return 1;
  }
  window.run();
  shell.stop();
  server.join();
  if (!served) {
    messages.tell("Running the launcher failed: " + served.error(), MB_ICONERROR);
    return 1;
  }
  return *served;
}

int run_in_browser_window(Platform& platform, const PlayerMessages& messages) {
  auto commands = launcher_commands();
  const BrowserWindow window{.webview2_missing = !installed_webview2_version()};
  for (auto& command : browser_window_commands(window)) commands.push_back(std::move(command));
  WebShell shell(std::move(commands), platform);

  auto address = shell.bind(0);
  if (!address) {
    messages.tell("Running the launcher failed: " + address.error(), MB_ICONERROR);
    return 1;
  }
  // The player is told where the page is at once when the browser could not be asked to show it,
  // else when it has not shown it after a few seconds; the launcher serves on meanwhile, so the
  // page still works when opened from the box.
  const auto times = browser_window_times(platform);
  std::function<void(const std::string&)> tell_no_page = [&messages, window, times](const std::string& browser_address) {
    messages.tell_meanwhile(no_page_advice(browser_address, window.webview2_missing, times), MB_ICONWARNING);
  };
  if (auto opened = open_browser_window(platform, shell.browser_address(), build::kAppId); !opened) {
    log_problem("the launcher could not open its browser window: " + opened.error());
    messages.tell_meanwhile("The launcher could not open its window (" + opened.error() + ").\n\n" +
                                no_page_advice(shell.browser_address(), window.webview2_missing, times),
                            MB_ICONWARNING);
    tell_no_page = nullptr;
  }
  shell.end_when_page_closed(times, std::move(tell_no_page));
  const auto served = shell.run();
  if (!served) {
    messages.tell("Running the launcher failed: " + served.error(), MB_ICONERROR);
    return 1;
  }
  return *served;
}

}  // namespace

int main() {
  prepare_process();
  NativePlatform platform;
  start_launcher_log(platform, "wow-frostmarch-launcher");
  const PlayerMessages messages(platform);
  // One launcher window per game folder: a second launcher on the folder says that one is open.
  std::optional<FolderLock> window_claim;
  if (auto folder = locate_game_folder(platform)) {
    auto claim = FolderLock::try_take(window_lock_path(*folder));
    if (claim && !*claim) {
      messages.tell("The launcher is already open.", MB_ICONINFORMATION);
      return 0;
    }
    if (claim) window_claim = std::move(*std::move(claim).value());
  }
  if (auto window = open_own_window(platform)) return run_in_own_window(*window, platform, messages);
  return run_in_browser_window(platform, messages);
}
