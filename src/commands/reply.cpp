/*
 * Turns a call's outcome into the JSON object its page receives, adding the place only when the
 * failure has one.
 */
#include "commands/reply.hpp"

#include "commands/names.hpp"

namespace frostmarch {

nlohmann::json Reply::to_json() const {
  if (outcome) return {{"ok", true}, {"value", *outcome}};
  const Error& failure = outcome.failure();
  nlohmann::json reply{{"ok", false}, {"error", failure.message}, {"kind", names::error_kind_name(failure.kind)}};
  if (!failure.place.empty()) reply["place"] = failure.place;
  return reply;
}

}  // namespace frostmarch
