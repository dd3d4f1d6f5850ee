/*
 * Carries the player's preferences between the page's strings, the stored form and the JSON
 * answer. A change passes through three steps in order: all arguments are checked, the result is
 * saved, and only then does the running download budget take the new limit. One bad value
 * therefore leaves both the stored preferences and the current limit as they were. Both commands
 * answer through the same function, so their replies have the same shape.
 */
#include "app/preference_commands.hpp"

#include <charconv>

#include "commands/names.hpp"
#include "config/launcher_config.hpp"
#include "config/launcher_preferences.hpp"
#include "core/byte_budget.hpp"

namespace frostmarch {
namespace {

// The InvalidCall kind marks a mistake in the call itself, as distinct from an error passed on
// from saving.
Error invalid_value(std::string_view key, std::string_view why) {
  return make_error("invalid args `" + std::string(key) + "` for command `" +
                        std::string(names::command::kSetLauncherPreferences) + "`: " + std::string(why),
                    ErrorKind::InvalidCall);
}

std::optional<std::uint64_t> whole_number(std::string_view text) {
  std::uint64_t value = 0;
  // from_chars accepts no leading space or sign here and reports a value beyond 64 bits as an
  // error. It stops at the first non-digit, so "12x" is caught by comparing end with the end of
  // the text.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

nlohmann::json preferences_reply(const LauncherPreferences& preferences, const Platform& platform) {
  return {
      {"downloadLimit", preferences.downloadLimit ? nlohmann::json(*preferences.downloadLimit) : nlohmann::json(nullptr)},
      {"connections", preferred_connections(preferences, load_launcher_config(platform))},
      {"afterLaunch", after_launch_name(preferences.afterLaunch)},
  };
}

Result<LauncherPreferences> preferences_of(const CommandArgs& args) {
  LauncherPreferences preferences;
  // An empty string skips the check and leaves the limit unset; any other text must be a number no
  // lower than kSlowestDownloadLimit.
  if (const std::string& limit = args.at("downloadLimit"); !limit.empty()) {
    const auto value = whole_number(limit);
    if (!value || *value < kSlowestDownloadLimit) {
      return invalid_value("downloadLimit", "expected \"\" or a whole number of bytes per second from " +
                                                std::to_string(kSlowestDownloadLimit));
    }
    preferences.downloadLimit = value;
  }
  const auto connections = whole_number(args.at("connections"));
  // The range is checked on the 64-bit value, before the cast below: 4294967297 would otherwise
  // shrink to 1 in a 32-bit unsigned and pass.
  if (!connections || *connections < 1 || *connections > kMostPreferredConnections) {
    return invalid_value("connections", "expected a whole number from 1 to " + std::to_string(kMostPreferredConnections));
  }
  preferences.connections = static_cast<unsigned>(*connections);
  const auto after_launch = after_launch_named(args.at("afterLaunch"));
  if (!after_launch) return invalid_value("afterLaunch", "expected \"stay\", \"minimise\" or \"close\"");
  preferences.afterLaunch = *after_launch;
  return preferences;
}

Result<nlohmann::json> get_launcher_preferences(const CommandContext& context, const CommandArgs&) {
  return preferences_reply(load_launcher_preferences(context.platform), context.platform);
}

Result<nlohmann::json> set_launcher_preferences(const CommandContext& context, const CommandArgs& args) {
  auto preferences = preferences_of(args);
  if (!preferences) return std::move(preferences).take_error();
  // Saving comes before the budget is changed, so a failed save does not leave a limit in force
  // that was reported as refused.
  if (auto saved = save_launcher_preferences(context.platform, *preferences); !saved) return std::move(saved).take_error();
  download_budget().set_limit(preferences->downloadLimit);
  return preferences_reply(*preferences, context.platform);
}

}  // namespace

std::vector<CommandSpec> preference_commands() {
  return {
      {names::command::kGetLauncherPreferences, {}, get_launcher_preferences},
      {names::command::kSetLauncherPreferences, {"downloadLimit", "connections", "afterLaunch"}, set_launcher_preferences},
  };
}

}  // namespace frostmarch
