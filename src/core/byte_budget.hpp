#pragma once
// One allowance of bytes per second that every transfer drawing on it shares: a token bucket whose
// tokens are bytes. A transfer counts each block it has received and then waits while the bucket is
// in debt, so that all connections together keep to the limit, not each of them. The limit may
// change at any time; waits in progress follow the new one at their next look (a tenth of a
// second at most).
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace frostmarch {

class ByteBudget {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // `now` is the clock the refills follow; tests hand in one of their own.
  explicit ByteBudget(Now now = Clock::now);

  // Bytes per second for everything that draws on the budget; nullopt lifts the limit (and any debt).
  void set_limit(std::optional<std::uint64_t> bytes_per_second);
  std::optional<std::uint64_t> limit() const;

  // Counts bytes that have been received.
  void take(std::uint64_t bytes);
  // How long until the budget is out of debt at the current limit; zero when it is not in debt or
  // there is no limit.
  Clock::duration wait_needed();

 private:
  void refill(Clock::time_point now);

  Now now_;
  mutable std::mutex mutex_;
  std::optional<std::uint64_t> limit_;
  double balance_ = 0;  // bytes that may still be taken at once; negative while in debt
  Clock::time_point refilled_at_;
};

// The budget of the launcher's downloads: client archive, repairs, patches and its own update.
ByteBudget& download_budget();

// Takes the bytes from the budget and waits while it is in debt; false when the thread was asked to
// stop meanwhile (core/stop_scope.hpp).
bool draw_from_budget(ByteBudget& budget, std::uint64_t bytes);

}  // namespace frostmarch
