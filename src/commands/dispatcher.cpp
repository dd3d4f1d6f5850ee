#include "commands/dispatcher.hpp"

#include <algorithm>
#include <cassert>

#include "commands/names.hpp"
#include "core/log.hpp"
#include "core/strict_json.hpp"

namespace frostmarch {

namespace {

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

const CommandSpec* Dispatcher::find(std::string_view name) const {
  auto command = std::find_if(table_.begin(), table_.end(), [&](const CommandSpec& s) { return s.name == name; });
  return command == table_.end() ? nullptr : &*command;
}

DispatchReply Dispatcher::dispatch(std::string_view name, const nlohmann::json& args,
                                   const CommandContext& context) const {
  // The name only: arguments may hold what the log must not.
  const std::string subject = "command " + std::string(name);
  log_note(subject + " started");
  DispatchReply reply = run(name, args, context);
  log_outcome(subject, reply.kind == DispatchReply::Kind::Value ? std::nullopt
                                                                 : std::optional(Error{reply.error, reply.error_kind}));
  return reply;
}

DispatchReply Dispatcher::run(std::string_view name, const nlohmann::json& args, const CommandContext& context) const {
  const CommandSpec* command = find(name);
  if (command == nullptr) {
    return {DispatchReply::Kind::NotHandled, nullptr, "command " + std::string(name) + " not found",
            ErrorKind::InvalidCall};
  }
  auto arguments = take_arguments(*command, args);
  if (!arguments) return {DispatchReply::Kind::ArgumentError, nullptr, arguments.error(), arguments.error_kind()};
  auto outcome = command->handler(context, *arguments);
  if (!outcome) return {DispatchReply::Kind::Failure, nullptr, outcome.error(), outcome.error_kind()};
  CommandReply reply = std::move(outcome).value();
  if (reply.job) {
    assert(!command->final_event.empty());
    auto started = context.workers.start(std::move(reply.job->slot), command->final_event, context.events,
                                         std::move(reply.job->job));
    if (!started) return {DispatchReply::Kind::Failure, nullptr, started.error(), started.error_kind()};
  }
  return {DispatchReply::Kind::Value, std::move(reply.value), {}, ErrorKind::Failed, reply.exit_status,
          reply.minimise_window};
}

}  // namespace frostmarch
