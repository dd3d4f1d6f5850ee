#pragma once
// Whether the Evergreen WebView2 runtime is installed, found the way Microsoft documents it: the
// runtime's client key of Edge's updater holds its version as "pv", per machine (in the 32-bit view
// of the registry on 64-bit Windows) or per user.
#include <optional>
#include <string>

namespace frostmarch {

// The installed runtime's version, such as "120.0.2210.144"; nothing when it is not installed.
std::optional<std::string> installed_webview2_version();

}  // namespace frostmarch
