#pragma once
#include <vector>

#include "commands/command.hpp"

namespace frostmarch {

// install_patches: starts the patch worker and answers null at once.
std::vector<CommandSpec> patch_commands();

}  // namespace frostmarch
