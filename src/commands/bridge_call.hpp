#pragma once
// One page call as every window kind receives it: the JSON text {"cmd": name, "args": {...}}, run
// through the dispatcher.
#include <string_view>

#include "commands/command.hpp"
#include "commands/dispatcher.hpp"
#include "commands/reply.hpp"

namespace frostmarch {

Reply run_bridge_call(const Dispatcher& dispatcher, const CommandContext& context, std::string_view call_text);

}  // namespace frostmarch
