#pragma once
// The single handler of page calls: matches the command name exactly, takes the declared string
// arguments, runs the handler on the calling thread, starts the job its reply may hand over, and
// turns its outcome into the reply; each call's start and outcome go to the log (core/log.hpp). The
// shells run calls through a CallPool, so that their UI thread never waits for a handler.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/command.hpp"
#include "commands/reply.hpp"

namespace frostmarch {

// A call that fits the table: its command and the declared arguments taken from it.
struct FittedCall {
  const CommandSpec* command;
  CommandArgs args;
};

// Logs "SUBJECT succeeded", or "SUBJECT failed (KIND): TEXT" with the failure's raw text and the
// kind the page picks its words by: for each call here and for each job's end (commands/workers.hpp).
void log_outcome(std::string_view subject, const std::optional<Error>& failure);

class Dispatcher {
 public:
  explicit Dispatcher(std::vector<CommandSpec> table);
  // Every outcome, including a call that fits no command, is an answer in the reply.
  Reply dispatch(std::string_view name, const nlohmann::json& args, const CommandContext& context) const;
  // The command the call names with its arguments; an InvalidCall error when there is no such
  // command or its arguments do not fit it. Nothing runs.
  Result<FittedCall> fit(std::string_view name, const nlohmann::json& args) const;
  const std::vector<CommandSpec>& table() const { return table_; }
  // The command with exactly this name; nullptr when there is none.
  const CommandSpec* find(std::string_view name) const;

 private:
  Reply run(std::string_view name, const nlohmann::json& args, const CommandContext& context) const;
  std::vector<CommandSpec> table_;
};

}  // namespace frostmarch
