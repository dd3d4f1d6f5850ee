/*
 * Changes process-wide state that programs started later inherit.
 */
#include "platform/process_start.hpp"

#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.hpp"
#endif

namespace frostmarch {

void prepare_process() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void hand_down_to_child_processes(const std::string& name, const std::string& value) {
#ifdef _WIN32
  // Changes the block CreateProcessW passes on, not the C runtime's copy that getenv reads.
  SetEnvironmentVariableW(win32::widen(name).c_str(), win32::widen(value).c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

}  // namespace frostmarch
