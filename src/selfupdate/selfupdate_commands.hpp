#pragma once
#include <vector>

#include "commands/command.hpp"

namespace frostmarch {

// check_launcher_update and perform_launcher_update.
std::vector<CommandSpec> selfupdate_commands();

}  // namespace frostmarch
