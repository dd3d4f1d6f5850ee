/*
 * Builds the choices of resolution, refresh rate and window mode as JSON. The screen's own size
 * joins a built-in list if it is not there yet, and the list is then sorted by its numbers,
 * largest first. Sizes stay text of the form 1920x1080 and are split into numbers only for
 * comparing.
 */
#include "game/display_modes.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace frostmarch {

namespace {

constexpr const char* kBuiltInResolutions[] = {"1920x1080", "1680x1050", "1600x900", "1440x900", "1366x768",
                                               "1280x1024", "1280x720",  "2560x1440", "2560x1080", "3840x2160"};

// Reading stops at the first character that is not a digit; with no digits, or a number too large,
// the value stays 0.
std::uint64_t number(std::string_view digits) {
  std::uint64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

std::pair<std::uint64_t, std::uint64_t> dimensions(std::string_view resolution) {
  auto x = resolution.find('x');
  return {number(resolution.substr(0, x)), x == std::string_view::npos ? 0 : number(resolution.substr(x + 1))};
}

}  // namespace

ScreenSize screen_or_default(ScreenSize screen) {
  // One missing dimension replaces both, so 2560 by 0 becomes 1920 by 1080.
  if (screen.width == 0 || screen.height == 0) return {1920, 1080};
  return screen;
}

std::string resolution_text(ScreenSize screen) {
  return std::to_string(screen.width) + "x" + std::to_string(screen.height);
}

std::vector<std::string> display_resolutions(ScreenSize screen) {
  std::vector<std::string> resolutions(std::begin(kBuiltInResolutions), std::end(kBuiltInResolutions));
  std::string own = resolution_text(screen_or_default(screen));
  if (std::find(resolutions.begin(), resolutions.end(), own) == resolutions.end()) {
    resolutions.insert(resolutions.begin(), own);
  }
  // Pairs compare by width, then height, as numbers: 1280x1024 comes before 1280x720, which plain
  // text order would reverse.
  std::stable_sort(resolutions.begin(), resolutions.end(),
                   [](const std::string& a, const std::string& b) { return dimensions(a) > dimensions(b); });
  return resolutions;
}

nlohmann::json display_modes(ScreenSize screen) {
  // The window modes need explicit arrays, because nlohmann::json turns a braced list of pairs
  // that start with a string into an object.
  return {
      {"resolutions", display_resolutions(screen)},
      {"refresh_rates", {"60", "75", "120", "144", "165", "240"}},
      {"window_modes", nlohmann::json::array({nlohmann::json::array({"fullscreen", "Fullscreen"}),
                                              nlohmann::json::array({"windowed", "Windowed"}),
                                              nlohmann::json::array({"maximized", "Maximized window"})})},
  };
}

}  // namespace frostmarch
