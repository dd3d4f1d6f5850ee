// The web shell with the benchmark's event source (see event_source.hpp), for run.js.
//
//   event_rate_shell [EVENT]   prints the page address for one browser, then serves until killed
#include <iostream>

#include "app/command_table.hpp"
#include "event_source.hpp"
#include "platform/posix_platform.hpp"
#include "shell/web/web_shell.hpp"

int main(int argc, char** argv) {
  using namespace frostmarch;
  // Another event name than the default bypasses the page's own progress display.
  const std::string event_name = argc > 1 ? argv[1] : "client-download-progress";
  auto table = launcher_commands();
  table.push_back(bench::emit_events_command(event_name));
  PosixPlatform platform;
  WebShell shell(std::move(table), platform);
  auto address = shell.bind(0);
  if (!address) {
    std::cerr << address.error() << std::endl;
    return 1;
  }
  std::cout << shell.browser_address() << std::endl;
  const auto served = shell.run();
  return served ? *served : 1;
}
