#pragma once
// The config.json that players get beside the launcher: made from the operator's values and
// checked with the launcher's own reader, so that the tool's verdict is the launcher's. Every
// value is also checked for what the launcher would read without complaint but then fail on: a
// CDN that is not HTTPS, a realm address that cannot stand in the realm list, a misspelt key.
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "publish.hpp"

namespace frostmarch::operator_tool {

struct PlayerConfigValues {
  std::string cdn_base_url;
  std::string realmlist;
  std::optional<std::string> website_url;
  std::optional<std::string> bug_report_url;
};

// Writes the file to `out` whole (or prints it when out is nullopt); values that would not work
// are refused and nothing is written.
Result<Report> make_player_config(const PlayerConfigValues& values, const std::optional<std::filesystem::path>& out);

// The launcher's verdict on the file and the value checks; the report lists what launchers will
// use and fails (exit status 1) when a value would not work.
Result<Report> check_player_config(const std::filesystem::path& file);

}  // namespace frostmarch::operator_tool
