#pragma once
#include <string>
#include <string_view>

namespace frostmarch {

// The script the web shell writes into the page it serves: the same globals the window injects,
// carried over fetch and an event stream, authorised by the run's token.
std::string web_bridge_script(std::string_view token);

// The HTML with `script` placed right after the opening <head> tag (or in front when there is none).
std::string inject_into_page(std::string_view html, std::string_view script);

}  // namespace frostmarch
