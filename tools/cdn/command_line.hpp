#pragma once
// The tool's command line: a subcommand, its positional arguments and "--name value" options.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace frostmarch::operator_tool {

struct CommandLine {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> options;

  std::optional<std::string> option(std::string_view name) const;
};

// Reads arguments after the subcommand. Every option takes a value; an option outside `known`,
// one given twice or one without a value is refused. Exactly `positional_count` positional
// arguments and every option of `required` must be present.
Result<CommandLine> parse_command_line(const std::vector<std::string>& args, std::size_t positional_count,
                                       const std::set<std::string, std::less<>>& known,
                                       const std::set<std::string, std::less<>>& required);

}  // namespace frostmarch::operator_tool
