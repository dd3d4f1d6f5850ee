#pragma once
// Asking a thread's work to stop without handing a flag down through every call. The thread that
// runs the work opens a StopScope over it with the question "should this stop now?"; waits deep
// inside the work (a transfer held by a server that never answers, the pause between two attempts)
// ask this_thread_stop_requested() and give up early. Scopes nest: an inner scope adds its reason
// to those of the scopes around it.
#include <chrono>
#include <functional>

namespace frostmarch {

class StopScope {
 public:
  // `requested` is asked from this thread only, as often as the waits look; it must be cheap.
  explicit StopScope(std::function<bool()> requested);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  friend bool this_thread_stop_requested();
  std::function<bool()> requested_;
  const StopScope* outer_;
};

// True when any scope this thread is in asks to stop.
bool this_thread_stop_requested();

// Waits for `duration`, or less when this thread is asked to stop meanwhile; false then.
bool sleep_unless_stopped(std::chrono::milliseconds duration);

}  // namespace frostmarch
