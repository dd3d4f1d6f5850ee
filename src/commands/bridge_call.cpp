/*
 * Turns the text of one page call into a reply: a malformed call is answered with an InvalidCall
 * error and never reaches the dispatcher.
 */
#include "commands/bridge_call.hpp"

#include "core/strict_json.hpp"

namespace frostmarch {

Reply run_bridge_call(const Dispatcher& dispatcher, const CommandContext& context, std::string_view call_text) {
  auto call = json::parse_value(call_text);
  if (!call) return {make_error("invalid bridge call: " + call.error(), ErrorKind::InvalidCall)};
  if (!call->is_object() || !call->contains("cmd") || !(*call)["cmd"].is_string()) {
    return {make_error("invalid bridge call: `cmd` must be a string", ErrorKind::InvalidCall)};
  }
  // The default covers an absent `args` only; an explicit null is replaced below.
  const nlohmann::json args = call->value("args", nlohmann::json::object());
  return dispatcher.dispatch((*call)["cmd"].get<std::string>(), args.is_null() ? nlohmann::json::object() : args,
                             context);
}

}  // namespace frostmarch
