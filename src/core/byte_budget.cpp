#include "core/byte_budget.hpp"

#include <algorithm>

#include "core/stop_scope.hpp"

namespace frostmarch {
namespace {

// A bucket holds at most this share of a second's bytes: after a quiet spell a transfer may run
// ahead of the limit by a quarter second's worth and no more.
constexpr double kBurstSeconds = 0.25;
// The longest a wait goes before it looks at the limit again, so that a change is followed at once.
constexpr auto kLongestLook = std::chrono::milliseconds(100);

}  // namespace

ByteBudget::ByteBudget(Now now) : now_(std::move(now)), refilled_at_(now_()) {}

void ByteBudget::refill(Clock::time_point now) {
  if (limit_ && now > refilled_at_) {
    const double seconds = std::chrono::duration<double>(now - refilled_at_).count();
    balance_ = std::min(balance_ + seconds * static_cast<double>(*limit_), kBurstSeconds * static_cast<double>(*limit_));
  }
  refilled_at_ = std::max(refilled_at_, now);
}

void ByteBudget::set_limit(std::optional<std::uint64_t> bytes_per_second) {
  const std::lock_guard lock(mutex_);
  refill(now_());
  if (bytes_per_second == 0) bytes_per_second.reset();
  limit_ = bytes_per_second;
  // A debt run up under the old limit is paid at the new one; without a limit there is none.
  balance_ = limit_ ? std::min(balance_, kBurstSeconds * static_cast<double>(*limit_)) : 0;
}

std::optional<std::uint64_t> ByteBudget::limit() const {
  const std::lock_guard lock(mutex_);
  return limit_;
}

void ByteBudget::take(std::uint64_t bytes) {
  const std::lock_guard lock(mutex_);
  if (!limit_) return;
  refill(now_());
  balance_ -= static_cast<double>(bytes);
}

ByteBudget::Clock::duration ByteBudget::wait_needed() {
  const std::lock_guard lock(mutex_);
  if (!limit_) return Clock::duration::zero();
  refill(now_());
  if (balance_ >= 0) return Clock::duration::zero();
  return std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(-balance_ / static_cast<double>(*limit_)));
}

ByteBudget& download_budget() {
  static ByteBudget budget;
  return budget;
}

bool draw_from_budget(ByteBudget& budget, std::uint64_t bytes) {
  budget.take(bytes);
  for (auto wait = budget.wait_needed(); wait > ByteBudget::Clock::duration::zero(); wait = budget.wait_needed()) {
    const auto look = std::min(std::chrono::ceil<std::chrono::milliseconds>(wait), kLongestLook);
    if (!sleep_unless_stopped(look)) return false;
  }
  return true;
}

}  // namespace frostmarch
