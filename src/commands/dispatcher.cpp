/*
 * Looks a call up by name, checks its arguments, runs its handler and turns the result or the
 * error into a Reply. dispatch puts log lines around run, which does the work through fit. No
 * method here changes the table after construction, so calls on several threads read it without a
 * lock.
 */
#include "commands/dispatcher.hpp"

#include <algorithm>
#include <cassert>

#include "commands/names.hpp"
#include "core/log.hpp"
#include "core/strict_json.hpp"

namespace frostmarch {

namespace {

// Stops at the first declared key that is missing or not a string; keys the command does not
// declare are ignored. Arguments that are not an object count as having no keys, so they fail only
// a command that declares some.
Result<CommandArgs> take_arguments(const CommandSpec& command, const nlohmann::json& args) {
  CommandArgs taken;
  for (const std::string& key : command.string_args) {
    std::string problem;
    const nlohmann::json* value = nullptr;
    if (args.is_object()) {
      auto it = args.find(key);
      if (it != args.end()) value = &*it;
    }
    if (!value) {
      problem = "command " + command.name + " missing required key " + key;
    } else if (!value->is_string()) {
      problem = "invalid type: " + json::describe_value(*value) + ", expected a string";
    } else {
      taken.emplace(key, value->get<std::string>());
      // Skips the error return below, which both problem branches share.
      continue;
    }
    return make_error("invalid args `" + key + "` for command `" + command.name + "`: " + problem, ErrorKind::InvalidCall);
  }
  return taken;
}

}  // namespace

void log_outcome(std::string_view subject, const std::optional<Error>& failure) {
  if (!failure) {
    log_note(std::string(subject) + " succeeded");
    return;
  }
  log_failure(std::string(subject) + " failed (" + std::string(names::error_kind_name(failure->kind)) +
              "): " + failure->message);
}

Dispatcher::Dispatcher(std::vector<CommandSpec> table) : table_(std::move(table)) {}

// The pointer leads into table_, so it is valid only while this dispatcher lives.
const CommandSpec* Dispatcher::find(std::string_view name) const {
  auto command = std::find_if(table_.begin(), table_.end(), [&](const CommandSpec& s) { return s.name == name; });
  return command == table_.end() ? nullptr : &*command;
}

Result<FittedCall> Dispatcher::fit(std::string_view name, const nlohmann::json& args) const {
  const CommandSpec* command = find(name);
  if (command == nullptr) return make_error("command " + std::string(name) + " not found", ErrorKind::InvalidCall);
  auto arguments = take_arguments(*command, args);
  if (!arguments) return std::move(arguments).take_error();
  return FittedCall{command, std::move(arguments).value()};
}

Reply Dispatcher::dispatch(std::string_view name, const nlohmann::json& args, const CommandContext& context) const {
  // The name only: arguments may hold what the log must not.
  const std::string subject = "command " + std::string(name);
  log_note(subject + " started");
  Reply reply = run(name, args, context);
  log_outcome(subject, reply.outcome ? std::nullopt
                                     : std::optional(reply.outcome.failure()));
  return reply;
}

Reply Dispatcher::run(std::string_view name, const nlohmann::json& args, const CommandContext& context) const {
  auto call = fit(name, args);
  if (!call) return {std::move(call).take_error()};
  auto outcome = call->command->handler(context, call->args);
  if (!outcome) return {std::move(outcome).take_error()};
  CommandReply reply = std::move(outcome).value();
  if (reply.job) {
    // A command that hands over a job must name its final event in the table; builds with NDEBUG
    // do not check this.
    assert(!call->command->final_event.empty());
    // The job starts only after the handler has returned. If it cannot start, that error becomes
    // the reply and the handler's value is dropped.
    auto started = context.workers.start(std::move(reply.job->slot), call->command->final_event, context.events,
                                         std::move(reply.job->job));
    if (!started) return {std::move(started).take_error()};
  }
  return {std::move(reply.value), reply.minimise_window, reply.exit_status};
}

}  // namespace frostmarch
