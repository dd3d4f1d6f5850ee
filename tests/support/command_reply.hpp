#pragma once
// Lets tests compare a handler's reply with the plain JSON value they expect.
#include <nlohmann/json.hpp>

#include "commands/command.hpp"

namespace frostmarch {

// Equal when the reply is that value and asks for nothing more (no exit).
inline bool operator==(const CommandReply& reply, const nlohmann::json& value) {
  return !reply.exit_status && reply.value == value;
}

}  // namespace frostmarch
