#pragma once
// One page call's answer, the one type every window kind receives from the dispatcher: the value
// or the failure (its text and kind) that settles the page's promise, and what the launcher does
// once that is out. Each window kind turns it into what its page receives (to_json) and carries
// out the rest in its own way.
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace frostmarch {

struct Reply {
  Reply(Result<nlohmann::json> outcome, bool minimise_window = false, std::optional<int> exit_status = std::nullopt)
      : outcome(std::move(outcome)), minimise_window(minimise_window), exit_status(exit_status) {}

  Result<nlohmann::json> outcome;
  bool minimise_window = false;    // the launcher's own window minimises itself (a browser's is the player's)
  std::optional<int> exit_status;  // the launcher ends with this status

  // What the bridge hands the page: {"ok": true, "value": …} or {"ok": false, "error": "…", "kind": "…"}
  // (names::error_kind_name), with "place": "…" when the failure names the file, folder or address it is about.
  nlohmann::json to_json() const;
};

}  // namespace frostmarch
