#pragma once
// The player's log file as each launcher program uses it (core/log.hpp holds the file itself).
//
// start_launcher_log opens it in the profile's log folder (config/user_folders.hpp) and notes who is
// running: the program and its version, the system, the game folder and where the configuration
// came from. A log that cannot be opened is said once on standard error; the program runs on.
//
// get_diagnostics answers the text "Copy diagnostics" puts on the clipboard: the versions, the
// system and the log's last lines. open_log_folder shows the log folder in the system's file
// manager; the folder is the one the launcher opened, never one from the caller.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// The lines of the log that the diagnostics carry.
inline constexpr std::size_t kDiagnosticsLogLines = 200;

void start_launcher_log(const Platform& platform, std::string_view program);

// The log folder as --help prints it: the path, or why there is none.
std::string log_folder_description(const Platform& platform);

std::string diagnostics_text(const Platform& platform);

std::vector<CommandSpec> launcher_log_commands();

}  // namespace frostmarch
