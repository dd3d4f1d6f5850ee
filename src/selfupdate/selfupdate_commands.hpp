#pragma once
#include <vector>

#include "commands/command.hpp"
#include "selfupdate/launcher_replacement.hpp"

namespace frostmarch {

// check_launcher_update and perform_launcher_update, which starts the new launcher with
// restart_arguments.
std::vector<CommandSpec> selfupdate_commands(RestartArguments restart_arguments);

}  // namespace frostmarch
