/*
 * Connects bridge command names to the code that starts the game, reports its display settings and
 * changes them. The handlers share no state here: those that need the game folder locate it anew
 * on each call, and a failure goes back to the caller as an error instead of a reply. The change
 * of settings takes the folder's writer lock itself, while the start leaves that to launch_wow.
 */
#include "game/game_commands.hpp"

#include "commands/folder_writer.hpp"
#include "commands/names.hpp"
#include "config/game_folder.hpp"
#include "config/launcher_preferences.hpp"
#include "game/config_wtf.hpp"
#include "game/display_modes.hpp"
#include "game/launch.hpp"

namespace frostmarch {

namespace {

// Once the game has started, the window does what the player chose; a start that failed leaves it
// as it is, showing why.
Result<CommandReply> launch_wow_command(const CommandContext& context, const CommandArgs&) {
  if (auto launched = launch_wow(context.platform); !launched) return std::move(launched).take_error();
  switch (load_launcher_preferences(context.platform).afterLaunch) {
    // Leads to the plain null reply below, which asks nothing of the window.
    case AfterLaunch::Stay:
      break;
    case AfterLaunch::Minimise:
      return CommandReply::then_minimise(nullptr);
    case AfterLaunch::Close:
      return CommandReply::then_exit(0);
  }
  return CommandReply(nullptr);
}

Result<nlohmann::json> get_config_wtf_status(const CommandContext& context, const CommandArgs&) {
  auto folder = locate_game_folder(context.platform);
  if (!folder) return std::move(folder).take_error();
  nlohmann::json status = {
      {"game_root", folder->string()},
      {"executable", (*folder / "Wow.exe").string()},
      {"config_path", ".\\WTF\\Config.wtf"},
      {"config_found", false},
      {"resolution", ""},
      {"refresh", ""},
      {"window_mode", ""},
  };
  // A config that cannot be read is no failure of the command: config_found stays false and the
  // three settings stay empty.
  if (auto config = read_config_wtf(*folder)) {
    // Fills gaps in a file that was read: one holding just gxRefresh 75 reports the resolution
    // 1920x1080 and the refresh rate 75.
    auto value_or = [&](std::string_view key, const char* fallback) {
      auto it = config->settings.find(key);
      return it == config->settings.end() ? std::string(fallback) : it->second;
    };
    status["config_found"] = true;
    status["resolution"] = value_or("gxResolution", "1920x1080");
    status["refresh"] = value_or("gxRefresh", "60");
    status["window_mode"] = window_mode_of(config->settings);
  }
  return status;
}

// Needs no game folder, so it can answer even when none can be located.
Result<nlohmann::json> get_display_modes(const CommandContext& context, const CommandArgs&) {
  return display_modes(context.platform.primary_screen_size());
}

Result<nlohmann::json> apply_game_settings(const CommandContext& context, const CommandArgs& args) {
  auto folder = locate_game_folder(context.platform);
  if (!folder) return std::move(folder).take_error();
  auto writer = take_game_folder(*folder, kGameBeingUpdated);
  if (!writer) return std::move(writer).take_error();
  // These names must match the argument list given for this command in game_commands().
  auto settings = screen_settings_for(args.at("resolution"), args.at("refresh"), args.at("windowMode"));
  if (auto applied = apply_screen_settings(*folder, settings); !applied) return std::move(applied).take_error();
  return nlohmann::json(nullptr);
}

}  // namespace

std::vector<CommandSpec> game_commands() {
  return {
      {names::command::kLaunchWow, {}, launch_wow_command},
      {names::command::kGetConfigWtfStatus, {}, get_config_wtf_status},
      {names::command::kGetDisplayModes, {}, get_display_modes},
      {names::command::kApplyGameSettings, {"resolution", "refresh", "windowMode"}, apply_game_settings},
  };
}

}  // namespace frostmarch
