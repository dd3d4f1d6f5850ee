#pragma once
// The player's launcher preferences on the bridge (config/launcher_preferences.hpp).
//
// get_launcher_preferences answers {"downloadLimit": bytes per second or null, "connections": 1-8,
// "afterLaunch": "stay" | "minimise" | "close"}, the connections being those a download would use.
// set_launcher_preferences takes the same three as strings ("" for no limit), saves them and answers
// as get does; a download running meanwhile follows the new limit at once, and the next download
// takes the new connections.
#include <vector>

#include "commands/command.hpp"

namespace frostmarch {

std::vector<CommandSpec> preference_commands();

}  // namespace frostmarch
