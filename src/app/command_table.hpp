#pragma once
// The launcher's command table: every command of every feature, put together here, above them all.
#include <vector>

#include "commands/command.hpp"
#include "selfupdate/launcher_replacement.hpp"

namespace frostmarch {

// restart_arguments: what the launcher is started with after it has replaced itself (see
// launcher_replacement.hpp); programs that read no command line leave it out.
std::vector<CommandSpec> launcher_commands(RestartArguments restart_arguments = {});

}  // namespace frostmarch
