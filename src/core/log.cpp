#include "core/log.hpp"

#include <cstdio>
#include <string>

namespace frostmarch {

void log_problem(std::string_view text) {
  // One write per line, so that lines from several threads do not interleave.
  const std::string line = "frostmarch: " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace frostmarch
