#pragma once
// A launcher that updates itself starts its successor and ends; the page left open in the browser
// then finds the successor on the same address and goes on with it. The successor inherits this
// launcher's environment, and with it the browsers' session: the page's cookie opens it there too.
// Only programs this launcher starts inherit it, and those run as the same user.
#include "platform/platform.hpp"
#include "shell/web/web_shell.hpp"

namespace frostmarch {

inline constexpr const char* kBrowserSessionVariable = "FROSTMARCH_BROWSER_SESSION";

// Takes over the session handed down by the launcher that started this one, if any, and hands this
// one's session down in turn. Call before bind(), while no other thread reads the environment.
void hand_over_browser_session(WebShell& shell, const Platform& platform);

}  // namespace frostmarch
