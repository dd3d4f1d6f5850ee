/*
 * Drives the byte budget with scripted steps on a hand-moved clock, so waits of several seconds
 * are checked exactly and without sleeping. Each script starts with a fresh clock and budget, and
 * its steps build on the debt or savings left by the steps before. After each step the wait asked
 * for must match the script.
 */
#include "core/byte_budget.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace frostmarch {
namespace {

using namespace std::chrono_literals;

// A clock that moves only when the test says so.
struct ManualClock {
  ByteBudget::Clock::time_point now{};
  // The returned function holds a pointer to this clock, so the clock has to outlive the budget
  // that reads it and must not be moved.
  ByteBudget::Now reader() {
    return [this] { return now; };
  }
};

// One step of a script: the clock moves, bytes are taken (by any connection), or the limit changes;
// after it the budget must ask for exactly `wait`.
struct Step {
  std::chrono::milliseconds advance{0};
  std::uint64_t taken = 0;
  // The outer optional says whether the step touches the limit, the inner one what it becomes.
  // Giving kOff therefore lifts the limit, while leaving the field out keeps it.
  std::optional<std::optional<std::uint64_t>> new_limit;  // set when the step changes the limit
  std::chrono::milliseconds wait{0};
};

struct Script {
  const char* what;
  std::optional<std::uint64_t> limit;
  std::vector<Step> steps;
};

// A wait is the unpaid bytes divided by the current limit. 2000 bytes at 4000 per second wait 500
// ms; at 1000 per second the same debt needs 2000 ms, and after one second 1000 ms remain.
TEST(ByteBudgetTest, WaitsFollowFromTheBytesTakenAndTheLimit) {
  constexpr std::optional<std::uint64_t> kOff;
  const Script scripts[] = {
      {"no limit never waits", kOff, {{.taken = 1'000'000, .wait = 0ms}, {.taken = 1'000'000, .wait = 0ms}}},
      {"a limit of 0 is no limit", 0, {{.taken = 1'000'000, .wait = 0ms}}},
      {"debt is paid at the limit",
       1000,
       {{.taken = 500, .wait = 500ms}, {.advance = 250ms, .wait = 250ms}, {.advance = 250ms, .wait = 0ms}}},
      {"four connections share one limit, not one each",
       1000,
       {{.taken = 250, .wait = 250ms},
        {.taken = 250, .wait = 500ms},
        {.taken = 250, .wait = 750ms},
        {.taken = 250, .wait = 1000ms}}},
      {"a quiet spell saves up a quarter second and no more",
       1000,
       {{.advance = 10s, .taken = 250, .wait = 0ms}, {.taken = 100, .wait = 100ms}}},
      {"a lower limit takes effect at once on the debt",
       4000,
       {{.taken = 2000, .wait = 500ms}, {.new_limit = 1000, .wait = 2000ms}, {.advance = 1s, .wait = 1000ms}}},
      {"a higher limit shortens the wait at once", 1000, {{.taken = 2000, .wait = 2000ms}, {.new_limit = 4000, .wait = 500ms}}},
      {"lifting the limit forgives the debt",
       1000,
       {{.taken = 5000, .wait = 5000ms}, {.new_limit = kOff, .wait = 0ms}, {.new_limit = 1000, .wait = 0ms}}},
      {"a limit set while bytes flowed freely starts with no debt",
       kOff,
       {{.taken = 9'000'000, .wait = 0ms}, {.new_limit = 1000, .wait = 0ms}, {.taken = 100, .wait = 100ms}}},
      {"a clock that stands still pays nothing", 1000, {{.taken = 100, .wait = 100ms}, {.wait = 100ms}}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.what);
    ManualClock clock;
    ByteBudget budget(clock.reader());
    budget.set_limit(script.limit);
    for (const Step& step : script.steps) {
      // Time moves before the bytes are taken, so a step's pause can pay for its own bytes: ten
      // quiet seconds at 1000 per second save 250 bytes, which cover the 250 taken.
      clock.now += step.advance;
      if (step.new_limit) budget.set_limit(*step.new_limit);
      if (step.taken) budget.take(step.taken);
      // The cast cuts off fractions of a millisecond.
      EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(budget.wait_needed()), step.wait);
    }
  }
}

TEST(ByteBudgetTest, ReportsItsLimit) {
  ByteBudget budget;
  EXPECT_EQ(budget.limit(), std::nullopt);
  budget.set_limit(5'000'000);
  EXPECT_EQ(budget.limit(), 5'000'000u);
  budget.set_limit(0);
  EXPECT_EQ(budget.limit(), std::nullopt);
}

}  // namespace
}  // namespace frostmarch
