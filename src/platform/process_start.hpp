#pragma once
// What every program of the launcher does first, before any file is written.

namespace frostmarch {

// A write beyond the process's file-size limit then fails with the system's error text ("File too
// large") that reaches the player, instead of killing the process without a word (SIGXFSZ).
void prepare_process();

}  // namespace frostmarch
