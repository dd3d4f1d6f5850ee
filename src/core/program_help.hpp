#pragma once
// --help and --version, answered the same way by every program of the launcher.
#include <optional>
#include <string_view>

namespace frostmarch {

// When the only argument is --help (or -h) or --version: prints the usage or "PROGRAM VERSION" to
// standard output and returns the exit status 0. Otherwise nullopt, and the program goes on.
std::optional<int> answer_help_or_version(int argc, char** argv, std::string_view program, std::string_view usage);

}  // namespace frostmarch
