#pragma once
// How the web shell hands the page its bridge without an inline script: the run's token as
// <meta name="frostmarch-bridge-token"> in the served page, and the bridge as a script of the
// shell's own origin. The script itself holds no secret, so another site including it learns nothing.
#include <string>
#include <string_view>

namespace frostmarch {

inline constexpr std::string_view kWebBridgeScriptPath = "/__bridge/bridge.js";

// The token element and the script element, for the top of the page's head.
std::string web_bridge_markup(std::string_view token);

// The HTML with `markup` placed right after the opening <head> tag (or in front when there is none).
std::string inject_into_page(std::string_view html, std::string_view markup);

}  // namespace frostmarch
