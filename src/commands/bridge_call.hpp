#pragma once
// One page call as both shells receive it: the JSON text {"cmd": name, "args": {...}}, run through
// the dispatcher, and the reply that settles the page's promise.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command.hpp"
#include "commands/dispatcher.hpp"

namespace frostmarch {

struct BridgeReply {
  bool ok = false;
  nlohmann::json value;  // when ok: resolves the promise
  std::string error;     // otherwise: the text the promise rejects with
  ErrorKind error_kind = ErrorKind::Failed;  // beside the text, for the page to branch on
  std::optional<int> exit_status = std::nullopt;  // when ok: the shell ends the launcher with it after replying
  bool minimise_window = false;                   // when ok: the shell minimises its window after replying

  // {"ok": true, "value": …} or {"ok": false, "error": "…", "kind": "…"} (names::error_kind_name)
  nlohmann::json to_json() const;
};

BridgeReply run_bridge_call(const Dispatcher& dispatcher, const CommandContext& context, std::string_view call_text);

}  // namespace frostmarch
