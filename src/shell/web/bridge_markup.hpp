#pragma once
// How the web shell hands the page its bridge without an inline script: the bridge as a script of
// the shell's own origin, written into the served page. Neither holds a secret: the launcher's
// window hands its page the run's token through window_token_script(), which runs before the page
// in the window only; a browser's calls carry its session cookie.
#include <string>
#include <string_view>

namespace frostmarch {

inline constexpr std::string_view kWebBridgeScriptPath = "/__bridge/bridge.js";

// The script element, for the top of the page's head.
std::string web_bridge_markup();

// The script the launcher's window runs in each document before the document's own scripts: it
// gives the bridge the run's token, in documents of the page's origin only.
std::string window_token_script(std::string_view page_origin, std::string_view token);

// The HTML with `markup` placed right after the opening <head> tag (or in front when there is none).
std::string inject_into_page(std::string_view html, std::string_view markup);

}  // namespace frostmarch
