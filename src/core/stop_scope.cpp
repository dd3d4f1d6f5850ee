/*
 * Keeps a chain of open scopes for each thread, from the innermost outwards, and asks their
 * questions in that order until one says yes. A scope becomes the head when built and puts the
 * previous head back when destroyed, so scopes must end in reverse order on their own thread.
 */
#include "core/stop_scope.hpp"

#include <algorithm>
#include <thread>
#include <utility>

namespace frostmarch {
namespace {

// How often a stoppable sleep looks for a stop request.
constexpr std::chrono::milliseconds kSleepStep{50};

thread_local const StopScope* innermost_scope = nullptr;

}  // namespace

StopScope::StopScope(std::function<bool()> requested) : requested_(std::move(requested)), outer_(innermost_scope) {
  innermost_scope = this;
}

StopScope::~StopScope() { innermost_scope = outer_; }

bool this_thread_stop_requested() {
  for (const StopScope* scope = innermost_scope; scope != nullptr; scope = scope->outer_) {
    if (scope->requested_()) return true;
  }
  return false;
}

bool sleep_unless_stopped(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (!this_thread_stop_requested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    // With 30 ms left this sleeps 30 ms, not a full step.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kSleepStep, until - now));
  }
  return false;
}

}  // namespace frostmarch
