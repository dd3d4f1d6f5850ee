#pragma once
// What every program of the launcher does first, before any file is written, and what it hands
// down to the programs it starts.
#include <string>

namespace frostmarch {

// A write beyond the process's file-size limit then fails with the system's error text ("File too
// large") that reaches the player, instead of killing the process without a word (SIGXFSZ).
void prepare_process();

// Sets an environment variable of this process, which every program it starts from then on
// inherits. Call before other threads read the environment.
void hand_down_to_child_processes(const std::string& name, const std::string& value);

}  // namespace frostmarch
