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

namespace frostmarch {

struct DispatchReply {
  enum class Kind { NotHandled, ArgumentError, Value, Failure };
  Kind kind = Kind::NotHandled;
  nlohmann::json value;  // Kind::Value
  std::string error;     // Kind::ArgumentError, Kind::Failure, Kind::NotHandled (the shell's text)
  ErrorKind error_kind = ErrorKind::Failed;  // beside `error`
  std::optional<int> exit_status = std::nullopt;  // Kind::Value: end the launcher with it once replied
  bool minimise_window = false;                   // Kind::Value: minimise the window once replied
};

// Logs "SUBJECT succeeded", or "SUBJECT failed (KIND): TEXT" with the failure's raw text and the
// kind the page picks its words by: for each call here and for each job's end (commands/workers.hpp).
void log_outcome(std::string_view subject, const std::optional<Error>& failure);

class Dispatcher {
 public:
  explicit Dispatcher(std::vector<CommandSpec> table);
  DispatchReply dispatch(std::string_view name, const nlohmann::json& args, const CommandContext& context) const;
  const std::vector<CommandSpec>& table() const { return table_; }
  // The command with exactly this name; nullptr when there is none.
  const CommandSpec* find(std::string_view name) const;

 private:
  DispatchReply run(std::string_view name, const nlohmann::json& args, const CommandContext& context) const;
  std::vector<CommandSpec> table_;
};

}  // namespace frostmarch
