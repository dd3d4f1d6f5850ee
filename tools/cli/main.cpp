// frostmarch-cli: the launcher's commands without a window, for scripts, operators and tests.
//
//   frostmarch-cli [--game-dir DIR] [--screen WxH] COMMAND [ARGS_JSON]
//   frostmarch-cli help | --help | --version
//
// Prints {"result": VALUE} (exit 0) or {"error": TEXT} (exit 1) as one JSON line; an unknown
// command, bad arguments or a bad command line print {"error": TEXT} and exit 2. A command that
// starts a worker is followed by every event as {"event": NAME, "payload": PAYLOAD} until the
// worker's final event; the exit status is then 1 when the worker failed.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_table.hpp"
#include "app/launcher_log.hpp"
#include "commands/dispatcher.hpp"
#include "cli_event_sink.hpp"
#include "core/program_help.hpp"
#include "core/strict_json.hpp"
#include "platform/command_line.hpp"
#include "platform/platform_options.hpp"
#include "platform/native_platform.hpp"
#include "platform/process_start.hpp"

namespace {

using namespace frostmarch;

constexpr const char* kUsage = "usage: frostmarch-cli [--game-dir DIR] [--screen WxH] COMMAND [ARGS_JSON]";

// What --help prints below kUsage.
constexpr std::string_view kHelpBody = R"(       frostmarch-cli help | --help | --version

Runs one of the launcher's commands without a window and prints {"result": VALUE} or
{"error": TEXT} as one JSON line. A command that starts a download or an update then prints each
event as {"event": NAME, "payload": PAYLOAD} until it ends. Exit status: 0 done, 1 failed,
2 bad command line.

  --game-dir DIR  act as if the launcher sat in DIR, which is then the game folder
  --screen WxH    the screen size the display settings offer
  help            list the commands with their arguments
)";

// --help names the log file's folder as this user's environment places it.
std::string help_text() {
  return std::string(kUsage) + "\n" + std::string(kHelpBody) + "\nEach command's start and outcome go to the log in " +
         log_folder_description(NativePlatform()) + "\n";
}

// Every command with its arguments as ARGS_JSON takes them, and the event that ends a job.
void print_commands(const Dispatcher& dispatcher) {
  std::cout << "Commands (ARGS_JSON is a JSON object of strings):\n";
  for (const CommandSpec& command : dispatcher.table()) {
    std::string line = "  " + command.name;
    if (!command.string_args.empty()) {
      line += " '{";
      for (std::size_t i = 0; i < command.string_args.size(); ++i) {
        line += (i ? ", \"" : "\"") + command.string_args[i] + "\": \"…\"";
      }
      line += "}'";
    }
    if (!command.final_event.empty()) line += "  (prints events until " + std::string(command.final_event) + ")";
    std::cout << line << '\n';
  }
}

struct Invocation {
  PlatformOverrides overrides;
  std::string command;
  nlohmann::json args = nlohmann::json::object();
};

Result<Invocation> parse_command_line(const std::vector<std::string>& words) {
  Invocation invocation;
  std::size_t i = 0;
  for (; i < words.size() && words[i].starts_with("--"); ++i) {
    const std::string& option = words[i];
    if (i + 1 >= words.size()) return make_error("missing value for " + option + "; " + kUsage);
    const std::string& value = words[++i];
    auto taken = take_platform_option(option, value, "frostmarch-cli", invocation.overrides);
    if (!taken) return make_error("unknown option " + std::string(option) + "; " + kUsage);
    if (!*taken) return std::move(*taken).take_error();
  }
  if (i >= words.size()) return make_error(std::string("missing command; ") + kUsage);
  invocation.command = words[i++];
  if (i < words.size()) {
    auto args = json::parse_value(words[i++]);
    if (!args) return make_error("invalid ARGS_JSON: " + args.error());
    invocation.args = std::move(args).value();
  }
  if (i < words.size()) return make_error(std::string("too many arguments; ") + kUsage);
  return invocation;
}

}  // namespace

int main(int argc, char** argv) {
  frostmarch::prepare_process();
  if (auto status = answer_help_or_version(argc, argv, "frostmarch-cli", help_text())) return *status;
  if (argc == 2 && std::string_view(argv[1]) == "help") {
    std::cout << help_text() << '\n';
    print_commands(Dispatcher(launcher_commands()));
    return 0;
  }
  auto invocation = parse_command_line(command_line_arguments(argc, argv));
  if (!invocation) {
    cli::print_json_line({{"error", invocation.error()}});
    return 2;
  }
  NativePlatform platform(invocation->overrides);
  start_launcher_log(platform, "frostmarch-cli");
  auto events = std::make_shared<cli::CliEventSink>();
  auto state = std::make_shared<AppState>();
  Workers workers(platform, state);
  CommandContext context{platform, events, state, workers};
  Dispatcher dispatcher(launcher_commands());

  // A call that does not fit the table is a usage error; a command that fails ends with 1.
  if (auto fitted = dispatcher.fit(invocation->command, invocation->args); !fitted) {
    cli::print_json_line({{"error", fitted.error()}});
    platform.exit_process(2);
  }
  auto reply = dispatcher.dispatch(invocation->command, invocation->args, context);
  // A finished self-update ends the launcher at once; the new release answers from now on.
  if (reply.exit_status) platform.exit_process(*reply.exit_status);
  if (!reply.outcome) {
    cli::print_json_line({{"error", reply.outcome.error()}});
    platform.exit_process(1);
  }
  cli::print_json_line({{"result", *reply.outcome}});
  events->start_printing();
  const CommandSpec* command = dispatcher.find(invocation->command);
  if (command == nullptr || command->final_event.empty()) platform.exit_process(0);
  nlohmann::json outcome = events->wait_for(std::string(command->final_event));
  workers.stop();  // the job has sent its final event and is ending
  platform.exit_process(outcome.is_array() && !outcome.empty() && outcome[0] == true ? 0 : 1);
}
