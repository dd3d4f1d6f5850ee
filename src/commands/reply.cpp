#include "commands/reply.hpp"

#include "commands/names.hpp"

namespace frostmarch {

nlohmann::json Reply::to_json() const {
  if (outcome) return {{"ok", true}, {"value", *outcome}};
  return {{"ok", false}, {"error", outcome.error()}, {"kind", names::error_kind_name(outcome.error_kind())}};
}

}  // namespace frostmarch
