#pragma once
// The choices of the settings dialog: resolutions (the screen's own size always among them),
// refresh rates and window modes.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/platform.hpp"

namespace frostmarch {

// The primary screen size, or 1920x1080 when either dimension is unknown (0).
ScreenSize screen_or_default(ScreenSize screen);
// "WIDTHxHEIGHT".
std::string resolution_text(ScreenSize screen);

std::vector<std::string> display_resolutions(ScreenSize screen);

// {"resolutions": [...], "refresh_rates": [...], "window_modes": [[value, label], ...]}
nlohmann::json display_modes(ScreenSize screen);

}  // namespace frostmarch
