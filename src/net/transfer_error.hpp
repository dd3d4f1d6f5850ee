#pragma once
// The failures of CDN transfers: the text is the one the player reads, the kind says whether
// another attempt is worth it. Both are decided here, where the failure is met.
#include <chrono>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/stop_scope.hpp"

namespace frostmarch {

// True when the error text looks worth another attempt (connection, timeout, reset, ...). The whole
// text counts, URL included.
bool is_transient_transfer_error(std::string_view text);

// A failure of the HTTP layer: transient when its text says so.
Error transfer_error(std::string text);

// A status outside 200-299 as its status text: not found for 404, otherwise transient when the text
// says so (408 and 504 name a time-out).
Error http_status_error(long status, std::string_view url);

// Runs one attempt after another while the failure is transient: at most six, two seconds apart,
// and no more once this thread is asked to stop. The last attempt's outcome.
template <class Attempt>
auto with_transfer_attempts(Attempt attempt) -> decltype(attempt()) {
  constexpr int kAttempts = 6;
  constexpr auto kWaitBeforeRepeat = std::chrono::seconds(2);
  for (int n = 1;; ++n) {
    auto outcome = attempt();
    if (outcome || n == kAttempts || outcome.error_kind() != ErrorKind::Transient) return outcome;
    if (!sleep_unless_stopped(kWaitBeforeRepeat)) return outcome;
  }
}

}  // namespace frostmarch
