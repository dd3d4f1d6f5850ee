/*
 * Adopts an inherited session before handing one down; in the other order, child processes would
 * get the session held before the adoption.
 */
#include "shell/web/session_handover.hpp"

#include "platform/process_start.hpp"
#include "shell/web/browser_session.hpp"

namespace frostmarch {

void hand_over_browser_session(WebShell& shell, const Platform& platform) {
  if (auto inherited = platform.environment(kBrowserSessionVariable); inherited && is_secret_form(*inherited)) {
    shell.continue_session(*inherited);
  }
  hand_down_to_child_processes(kBrowserSessionVariable, shell.session());
}

}  // namespace frostmarch
