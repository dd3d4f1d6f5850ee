/*
 * Answers a lone help or version option on standard output; with any other option, or another
 * number of arguments, it prints nothing and lets the program go on.
 */
#include "core/program_help.hpp"

#include <iostream>

#include "build_config.hpp"

namespace frostmarch {

std::optional<int> answer_help_or_version(int argc, char** argv, std::string_view program, std::string_view usage) {
  if (argc != 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--help" || option == "-h") {
    std::cout << usage;
    if (!usage.ends_with('\n')) std::cout << '\n';
    return 0;
  }
  if (option == "--version") {
    std::cout << program << ' ' << build::kLauncherVersion << '\n';
    return 0;
  }
  return std::nullopt;
}

}  // namespace frostmarch
