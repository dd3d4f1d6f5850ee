#pragma once
#include <atomic>
#include <memory>

namespace frostmarch {

using PauseFlag = std::shared_ptr<std::atomic<bool>>;

// The launcher's managed shared state, alive from start-up to exit.
struct AppState {
  // True asks a running client download or repair to stop at its next check. Workers keep their own reference.
  PauseFlag pause_flag = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace frostmarch
