#pragma once
// Runs one command through a dispatcher, as a shell does: a job the reply hands over is started.
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"

namespace frostmarch::testing {

// The reply's value, or its error text and kind.
inline Result<nlohmann::json> call_command(std::vector<CommandSpec> table, std::string_view name,
                                           const CommandContext& context) {
  const Dispatcher dispatcher(std::move(table));
  return dispatcher.dispatch(name, nlohmann::json::object(), context).outcome;
}

}  // namespace frostmarch::testing
