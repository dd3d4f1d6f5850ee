#include "commands/bridge_call.hpp"

#include "commands/names.hpp"
#include "core/strict_json.hpp"

namespace frostmarch {

nlohmann::json BridgeReply::to_json() const {
  if (ok) return {{"ok", true}, {"value", value}};
  return {{"ok", false}, {"error", error}, {"kind", names::error_kind_name(error_kind)}};
}

BridgeReply run_bridge_call(const Dispatcher& dispatcher, const CommandContext& context, std::string_view call_text) {
  auto call = json::parse_value(call_text);
  if (!call) return {false, {}, "invalid bridge call: " + call.error(), ErrorKind::InvalidCall};
  if (!call->is_object() || !call->contains("cmd") || !(*call)["cmd"].is_string()) {
    return {false, {}, "invalid bridge call: `cmd` must be a string", ErrorKind::InvalidCall};
  }
  const std::string name = (*call)["cmd"].get<std::string>();
  const nlohmann::json args = call->value("args", nlohmann::json::object());

  DispatchReply reply = dispatcher.dispatch(name, args.is_null() ? nlohmann::json::object() : args, context);
  switch (reply.kind) {
    case DispatchReply::Kind::Value:
      return {true, std::move(reply.value), {}, ErrorKind::Failed, reply.exit_status, reply.minimise_window};
    case DispatchReply::Kind::NotHandled:
      return {false, {}, reply.error.empty() ? "unknown command `" + name + "`" : std::move(reply.error),
              ErrorKind::InvalidCall};
    case DispatchReply::Kind::ArgumentError:
    case DispatchReply::Kind::Failure:
      break;
  }
  return {false, {}, std::move(reply.error), reply.error_kind};
}

}  // namespace frostmarch
