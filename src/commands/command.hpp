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
#include "commands/workers.hpp"
#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// Supplied by the shell to every call: the OS layer, the event channel, the managed state and the
// owner of the long jobs.
struct CommandContext {
  Platform& platform;
  std::shared_ptr<EventSink> events;
  std::shared_ptr<AppState> state;
  Workers& workers;
};

// The string arguments a command declares, taken out of the call's argument object by key.
using CommandArgs = std::map<std::string, std::string, std::less<>>;

// What a handler answers: the value that settles the page's promise and, for the one command that
// ends the launcher (a finished self-update), the status to exit with once the reply is out; or,
// for a command that goes on in a worker, the job that the dispatcher starts.
struct CommandReply {
  CommandReply(nlohmann::json value = nullptr) : value(std::move(value)) {}
  static CommandReply then_exit(int status) {
    CommandReply reply;
    reply.exit_status = status;
    return reply;
  }
  // The value, and the launcher's window asks to be minimised once the reply is out (where the
  // shell has a window of its own).
  static CommandReply then_minimise(nlohmann::json value) {
    CommandReply reply(std::move(value));
    reply.minimise_window = true;
    return reply;
  }
  // Answers null; the job then runs in its slot and ends with the command's final event.
  static CommandReply then_start(JobSlot slot, Job job) {
    CommandReply reply;
    reply.job.emplace(StartedJob{std::move(slot), std::move(job)});
    return reply;
  }

  struct StartedJob {
    JobSlot slot;
    Job job;
  };

  nlohmann::json value;
  std::optional<int> exit_status;
  bool minimise_window = false;
  std::optional<StartedJob> job;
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
  // For a command whose reply starts a job (CommandReply::then_start): the event that ends the job.
  std::string_view final_event;
  Speed speed;
};

}  // namespace frostmarch
