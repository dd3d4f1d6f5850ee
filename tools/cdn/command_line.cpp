/*
 * One pass sorts the arguments into positionals, flags and option values; the positional count and
 * the required options are judged after it, when nothing more can arrive.
 */
#include "command_line.hpp"

namespace frostmarch::operator_tool {

std::optional<std::string> CommandLine::option(std::string_view name) const {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

Result<CommandLine> parse_command_line(const std::vector<std::string>& args, const CommandLineRules& rules) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      line.positional.push_back(arg);
      continue;
    }
    const std::string name = arg.substr(2);
    // Flags are looked up first, so a name in both sets never takes a value.
    if (rules.flags.contains(name)) {
      if (!line.flags.insert(name).second) return make_error("option " + arg + " is given twice");
      continue;
    }
    if (!rules.known.contains(name)) return make_error("unknown option " + arg);
    if (i + 1 >= args.size()) return make_error("option " + arg + " needs a value");
    // The next argument is taken as it stands, even if it starts with "--", and ++i keeps the loop
    // from reading it again.
    if (!line.options.emplace(name, args[++i]).second) return make_error("option " + arg + " is given twice");
  }
  if (line.positional.size() != rules.positional_count)
    return make_error("expected " + std::to_string(rules.positional_count) +
                      " argument(s) before the options, got " + std::to_string(line.positional.size()));
  // A required name must also be in `known` and not in `flags`, or no command line can satisfy it.
  for (const auto& name : rules.required)
    if (!line.options.contains(name)) return make_error("option --" + name + " is required");
  return line;
}

}  // namespace frostmarch::operator_tool
