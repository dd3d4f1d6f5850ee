#pragma once
// The tool's command line: a subcommand, its positional arguments and "--name value" options.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace frostmarch::operator_tool {

using NameSet = std::set<std::string, std::less<>>;

struct CommandLine {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> options;
  NameSet flags;

  std::optional<std::string> option(std::string_view name) const;
  bool flag(std::string_view name) const { return flags.contains(name); }
};

// What a subcommand accepts: options that take a value (`known`, of which `required` must be
// given) and flags that take none.
struct CommandLineRules {
  std::size_t positional_count = 0;
  NameSet known;
  NameSet required;
  NameSet flags;
};

// Reads arguments after the subcommand. An option outside the rules, one given twice or one
// without its value is refused. Exactly `positional_count` positional arguments and every
// required option must be present.
Result<CommandLine> parse_command_line(const std::vector<std::string>& args, const CommandLineRules& rules);

}  // namespace frostmarch::operator_tool
