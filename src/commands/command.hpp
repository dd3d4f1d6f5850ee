#pragma once
// What a command handler receives and returns. The dispatcher, the shells and the CLI share these.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/app_state.hpp"
#include "commands/event_sink.hpp"
#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// Supplied by the shell to every call: the OS layer, the event channel and the managed state.
struct CommandContext {
  Platform& platform;
  std::shared_ptr<EventSink> events;
  std::shared_ptr<AppState> state;
};

// The string arguments a command declares, taken out of the call's argument object by key.
using CommandArgs = std::map<std::string, std::string, std::less<>>;

// What a handler answers: the value that settles the page's promise and, for the one command that
// ends the launcher (a finished self-update), the status to exit with once the reply is out.
struct CommandReply {
  CommandReply(nlohmann::json value = nullptr) : value(std::move(value)) {}
  static CommandReply then_exit(int status) {
    CommandReply reply;
    reply.exit_status = status;
    return reply;
  }

  nlohmann::json value;
  std::optional<int> exit_status;
};

// Handlers may also answer Result<nlohmann::json>; it converts.
using CommandHandler = std::function<Result<CommandReply>(const CommandContext&, const CommandArgs&)>;

// Whether a command may wait for the disk or the network. A shell runs a quick one (it only touches
// memory) at once on its UI thread and every other one on a worker.
enum class Speed { MayWait, Quick };

struct CommandSpec {
  CommandSpec(std::string_view name, std::vector<std::string> string_args, CommandHandler handler,
              std::string_view final_event = {}, Speed speed = Speed::MayWait)
      : name(name),
        string_args(std::move(string_args)),
        handler(std::move(handler)),
        final_event(final_event),
        speed(speed) {}

  std::string name;
  std::vector<std::string> string_args;  // every declared argument is a JSON string
  CommandHandler handler;
  // For a command that answers at once and goes on in a worker: the event that ends the work.
  std::string_view final_event;
  Speed speed;
};

}  // namespace frostmarch
