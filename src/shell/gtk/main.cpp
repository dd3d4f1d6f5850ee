// wow-frostmarch-launcher: the launcher window. Reads no command line but --help and --version.
#include <cstdio>
#include <iostream>

#include "app/command_table.hpp"
#include "app/launcher_log.hpp"
#include "core/program_help.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "platform/native_platform.hpp"
#include "platform/process_start.hpp"

namespace {

// A start that fails ends the process with a message on standard error and status 101, which is
// what a script or test that starts the launcher tells a failed start by.
constexpr int kFatalStatus = 101;

constexpr std::string_view kUsage = R"(usage: wow-frostmarch-launcher
       wow-frostmarch-launcher --help | --version

Opens the WoW Frostmarch Launcher window. The game folder is the folder this program sits in;
config.json beside it and the environment variables WOW_LAUNCHER_CDN and WOW_LAUNCHER_REALMLIST
set the CDN and the realm.

  --help     print this text
  --version  print the launcher's version
)";

[[noreturn]] void die(const std::string& message) {
  std::cerr << message << std::endl;
  std::fflush(nullptr);
  std::_Exit(kFatalStatus);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace frostmarch;
  frostmarch::prepare_process();
  if (auto status = answer_help_or_version(argc, argv, "wow-frostmarch-launcher", kUsage)) return *status;

  start_launcher_log(NativePlatform(), "wow-frostmarch-launcher");

  GtkShell shell(launcher_commands());
  shell.enable_external_open();
  shell.set_startup_hook([](GtkShell& started) {
    (void)started.enable_window_state();  // the launcher runs on without it
    return Status{};
  });

  if (auto result = shell.run(); !result) die("error while running the application: " + result.error());

  // Workers still running are not waited for.
  std::fflush(nullptr);
  std::_Exit(0);
}
