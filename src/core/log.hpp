#pragma once
// The launcher's log: problems a person looking after a player's launcher should find later,
// such as a settings file that was passed over. For now one line each on standard error.
#include <string_view>

namespace frostmarch {

// Writes "frostmarch: TEXT" as one line; safe from any thread.
void log_problem(std::string_view text);

}  // namespace frostmarch
