// wow-frostmarch-launcher-web: the launcher's page and commands for a browser on this machine.
//
//   wow-frostmarch-launcher-web [--port N] [--game-dir DIR] [--screen WxH]
//                               [--browser-window webview2-missing|webview2-present]
//   wow-frostmarch-launcher-web --help | --version
//
// Prints the address for a browser once it listens: the page's, with a one-time code that lets one
// browser in (shell/web/browser_session.hpp); each line read on standard input prints another.
// --port 0 picks a free port. --browser-window serves the
// page as the Windows launcher does when it shows it in a browser window: with the "Quit launcher"
// control, and ending by itself once the page's window has been closed; when no page comes, it says
// where the page is on standard error and, still without one, gives up. After a self-update the
// new launcher is started with these options and the port this one listens on.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/command_table.hpp"
#include "app/launcher_log.hpp"
#include "core/program_help.hpp"
#include "platform/command_line.hpp"
#include "platform/native_platform.hpp"
#include "platform/process_start.hpp"
#include "shell/web/browser_window_commands.hpp"
#include "shell/web/no_page_notice.hpp"
#include "shell/web/session_handover.hpp"
#include "shell/web/web_shell.hpp"
#include "shell/web/web_shell_options.hpp"

namespace {

constexpr std::string_view kUsage = R"(usage: wow-frostmarch-launcher-web [--port N] [--game-dir DIR] [--screen WxH]
                                   [--browser-window webview2-missing|webview2-present]
       wow-frostmarch-launcher-web --help | --version

Serves the launcher's page and commands to a browser on this machine and prints the page's
address once it listens. The address works once: it lets one browser in. Each line read on
standard input (press Enter) prints a new one.

  --port N        port on 127.0.0.1 to listen on (default 1430; 0 picks a free one)
  --game-dir DIR  act as if the launcher sat in DIR, which is then the game folder
  --screen WxH    the screen size the display settings offer (default: this display's)
  --browser-window webview2-missing|webview2-present
                  serve the page as the Windows launcher does in a browser window: with
                  "Quit launcher", ending once the page's window has been closed; when no
                  page has come after 15 seconds, it prints the page's address on standard
                  error, and ends with status 4 when none has come after two minutes
  --help          print this text
  --version       print the launcher's version
)";

}  // namespace

int main(int argc, char** argv) {
  frostmarch::prepare_process();
  if (auto status = frostmarch::answer_help_or_version(argc, argv, "wow-frostmarch-launcher-web", kUsage)) return *status;
  const auto options = frostmarch::parse_web_shell_options(frostmarch::command_line_arguments(argc, argv));
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }
  frostmarch::NativePlatform platform(options->platform);
  frostmarch::start_launcher_log(platform, "wow-frostmarch-launcher-web");
  // The launcher that takes this one's place after a self-update listens where this one does.
  const auto listening_port = std::make_shared<std::atomic<int>>(options->port);
  auto commands = frostmarch::launcher_commands(
      [options = *options, listening_port] { return frostmarch::web_shell_arguments(options, *listening_port); });
  if (options->browser_window) {
    for (auto& command : frostmarch::browser_window_commands(*options->browser_window)) commands.push_back(std::move(command));
  }
  // Shared with the thread that answers standard input, which may still wait for a line at exit.
  const auto shell = std::make_shared<frostmarch::WebShell>(std::move(commands), platform);
  if (options->browser_window) {
    // As the Windows launcher tells the player in a message box, but on standard error.
    const auto times = frostmarch::browser_window_times(platform);
    shell->end_when_page_closed(times, [times, webview2_missing = options->browser_window->webview2_missing](
                                           const std::string& address) {
      std::cerr << frostmarch::no_page_advice(address, webview2_missing, times) << std::endl;
    });
  }
  frostmarch::hand_over_browser_session(*shell, platform);
  // A launcher that has just replaced itself starts its successor before it exits, so the port may
  // still be held for a moment: keep trying for a few seconds before giving up.
  auto address = shell->bind(options->port);
  for (int attempt = 0; !address && options->port != 0 && attempt < 50; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    address = shell->bind(options->port);
  }
  if (!address) {
    std::cerr << address.error() << "\n";
    return 1;
  }
  *listening_port = shell->port();
  std::cout << shell->browser_address() << std::endl;
  std::thread([shell] {
    for (std::string line; std::getline(std::cin, line);) std::cout << shell->browser_address() << std::endl;
  }).detach();
  const auto served = shell->run();
  if (!served) {
    std::cerr << served.error() << "\n";
    return 1;
  }
  return *served;
}
