#pragma once
// The launcher's command table: every command of every feature, put together here, above them all.
#include <vector>

#include "commands/command.hpp"

namespace frostmarch {

std::vector<CommandSpec> launcher_commands();

}  // namespace frostmarch
