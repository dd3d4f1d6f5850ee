#include "commands/dispatcher.hpp"

#include <algorithm>

namespace frostmarch {

namespace {

// How a JSON value is named when it is refused as an argument.
std::string describe_argument(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return value.dump();
  }
}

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
      problem = "invalid type: " + describe_argument(*value) + ", expected a string";
    } else {
      taken.emplace(key, value->get<std::string>());
      continue;
    }
    return make_error("invalid args `" + key + "` for command `" + command.name + "`: " + problem);
  }
  return taken;
}

}  // namespace

Dispatcher::Dispatcher(std::vector<CommandSpec> table) : table_(std::move(table)) {}

DispatchReply Dispatcher::dispatch(std::string_view name, const nlohmann::json& args,
                                   const CommandContext& context) const {
  auto command = std::find_if(table_.begin(), table_.end(), [&](const CommandSpec& s) { return s.name == name; });
  if (command == table_.end()) {
    return {DispatchReply::Kind::NotHandled, nullptr, "command " + std::string(name) + " not found"};
  }
  auto arguments = take_arguments(*command, args);
  if (!arguments) return {DispatchReply::Kind::ArgumentError, nullptr, arguments.error()};
  auto outcome = command->handler(context, *arguments);
  if (!outcome) return {DispatchReply::Kind::Failure, nullptr, outcome.error()};
  return {DispatchReply::Kind::Value, std::move(outcome).value(), {}};
}

}  // namespace frostmarch
