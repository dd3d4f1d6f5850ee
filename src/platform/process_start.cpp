#include "platform/process_start.hpp"

#include <csignal>

namespace frostmarch {

void prepare_process() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace frostmarch
