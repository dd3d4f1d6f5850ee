#pragma once
// The client's graphics configuration, WTF/Config.wtf: reading its settings, creating it from the
// default template when missing, and rewriting the four screen settings.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

using ConfigWtfSettings = std::map<std::string, std::string, std::less<>>;

struct ConfigWtf {
  std::string text;
  ConfigWtfSettings settings;
};

// The four screen settings in the order they are written.
struct ScreenSettings {
  std::string resolution;  // gxResolution
  std::string refresh;     // gxRefresh
  std::string window;      // gxWindow, "1" or "0"
  std::string maximize;    // gxMaximize, "1" or "0"
};

std::filesystem::path config_wtf_path(const std::filesystem::path& game_folder);

// Lines end at LF; one CR before it is dropped; a final line without LF counts. A UTF-8 byte-order
// mark in front is not part of the first line.
std::vector<std::string_view> split_config_lines(std::string_view text);
ConfigWtfSettings parse_config_wtf(std::string_view text);

// The 23-line template with LF endings; a screen dimension of 0 gives 1920x1080.
std::string default_config_wtf(std::string_view realmlist, ScreenSize screen);

// "windowed" -> 1/0, "fullscreen" -> 0/0, anything else -> 1/1; resolution and refresh trimmed.
ScreenSettings screen_settings_for(std::string_view resolution, std::string_view refresh, std::string_view window_mode);
// "fullscreen", "windowed" or "maximized" from the gxWindow/gxMaximize values (absent counts as "1").
std::string window_mode_of(const ConfigWtfSettings& settings);

// The file with every setting line of the four keys replaced, missing ones appended, CR LF endings;
// a byte-order mark in front stays.
std::string rewrite_config_wtf(std::string_view text, const ScreenSettings& settings);
// A new file holding only the four settings, CR LF endings.
std::string new_config_wtf(const ScreenSettings& settings);

// nullopt when the file is missing, cannot be read or is not UTF-8.
std::optional<ConfigWtf> read_config_wtf(const std::filesystem::path& game_folder);

// Creates the file from the template when nothing exists at its path; the I/O error's text otherwise.
Status ensure_default_config_wtf(const Platform& platform, const std::filesystem::path& game_folder);

// Writes the four settings into the file (creating it when missing); a value the file cannot hold
// (check_setting_value) fails before anything is written.
Status apply_screen_settings(const std::filesystem::path& game_folder, const ScreenSettings& settings);

}  // namespace frostmarch
