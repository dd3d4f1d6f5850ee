#pragma once
// The failures of CDN transfers: the text is the one the player reads, the kind says whether
// another attempt is worth it. Both are decided here, from what the transfer ended with (curl's
// result, the response's status), never from words in the text, which holds the URL.
#include <chrono>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/stop_scope.hpp"

namespace frostmarch {

// How one attempt ended: curl's result code (CURLE_OK is 0) and the status of the response, 0 when
// none came.
struct TransferOutcome {
  int curl_result = 0;
  long status = 0;
};

// True when another attempt may well succeed: the connection could not be made, was lost or reset,
// the server took too long, or it answered 408, 429 or 5xx.
bool is_transient_transfer_error(TransferOutcome outcome);

// A failure of the HTTP layer about `url` with `text`, transient when the outcome says so.
Error transfer_error(std::string text, std::string_view url, TransferOutcome outcome);

// "request or response body error for url (URL)": the body ended before its announced length, as
// on a lost connection, so it is worth another attempt.
Error cut_off_body_error(std::string_view url);

// A status outside 200-299 as its status text: not found for 404, transient for 408, 429 and 5xx.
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
