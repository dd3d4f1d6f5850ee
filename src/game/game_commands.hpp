#pragma once
#include <vector>

#include "commands/command.hpp"

namespace frostmarch {

// launch_wow, get_config_wtf_status, get_display_modes, apply_game_settings.
std::vector<CommandSpec> game_commands();

}  // namespace frostmarch
