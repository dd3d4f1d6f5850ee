/*
 * Opens the log at program start and later draws on it for the player's diagnostics.
 * start_launcher_log has to run before the two commands are useful, because they ask the log
 * module for the folder and the lines it holds. A missing log or game folder does not stop the
 * program: each is reported, and the texts are built from what remains.
 */
#include "app/launcher_log.hpp"

#include "build_config.hpp"
#include "commands/names.hpp"
#include "config/game_folder.hpp"
#include "config/launcher_config.hpp"
#include "config/user_folders.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "patches/manifest.hpp"
#include "platform/folder_address.hpp"
#include "platform/system_name.hpp"

namespace frostmarch {
namespace {

// "built-in defaults, WOW_LAUNCHER_CDN, config.json", or why config.json was passed over.
std::string configuration_origin(const Platform& platform, const std::filesystem::path& game_folder) {
  std::string origin = "built-in defaults";
  for (const char* variable : {"WOW_LAUNCHER_CDN", "WOW_LAUNCHER_REALMLIST"}) {
    // Only the variable's name is noted, not its value.
    if (platform.environment(variable)) origin += std::string(", ") + variable;
  }
  // A file error takes precedence over the file's presence, so config.json is listed as a source
  // only when it is readable and was not passed over. With no variable set and a good file the
  // result is "built-in defaults, config.json; CDN " and the address from the loaded values.
  const LoadedLauncherConfig loaded = load_launcher_config_with_verdict(platform);
  if (loaded.file_error) {
    origin += "; passed over " + *loaded.file_error;
  } else if (metadata_readable(game_folder / "config.json")) {
    origin += ", config.json";
  }
  return origin + "; CDN " + loaded.values.cdnBaseUrl;
}

std::string version_line() { return std::string(build::kProductName) + " " + build::kLauncherVersion; }

Result<nlohmann::json> get_diagnostics(const CommandContext& context, const CommandArgs&) {
  return nlohmann::json(diagnostics_text(context.platform));
}

Result<nlohmann::json> open_log_folder(const CommandContext& context, const CommandArgs&) {
  // The folder comes from the log module and the arguments are ignored, so a caller cannot have
  // another folder opened.
  const std::filesystem::path folder = log_file_folder();
  if (folder.empty()) return make_error("The launcher has no log file: it could not be opened when the launcher started.");
  if (auto opened = context.platform.open_url(folder_address(folder)); !opened) return std::move(opened).take_error();
  return nlohmann::json(nullptr);
}

}  // namespace

void start_launcher_log(const Platform& platform, std::string_view program) {
  auto folder = launcher_log_folder(platform);
  // A folder that cannot be determined and a file that cannot be opened both end up as one Status,
  // so a single line below reports either.
  const Status opened = folder ? open_log_file(*folder) : Status(std::move(folder).take_error());
  if (!opened) log_problem("no log file: " + opened.error());
  log_note(std::string(program) + ": " + version_line() + " started on " + system_name());
  const auto game_folder = locate_game_folder(platform);
  if (!game_folder) {
    log_failure("no game folder: " + game_folder.error());
    // The configuration line needs the game folder to look for config.json, so the start-up notes
    // end here without one.
    return;
  }
  log_note("game folder " + utf8_text(*game_folder));
  log_note("configuration: " + configuration_origin(platform, *game_folder));
}

std::string log_folder_description(const Platform& platform) {
  const auto folder = launcher_log_folder(platform);
  return folder ? utf8_text(*folder) : "none (" + folder.error() + ")";
}

std::string diagnostics_text(const Platform& platform) {
  std::string text = version_line() + "\n";
  text += "System: " + system_name() + "\n";
  // Without a game folder the client and folder lines are left out, and the rest of the text is
  // still produced.
  if (const auto game_folder = locate_game_folder(platform)) {
    // The version is the one in the launcher's manifest; an empty one is shown as no client
    // installed by the launcher.
    const std::string client = load_manifest(*game_folder).version;
    text += "Game client: " + (client.empty() ? std::string("none installed by the launcher") : client) + "\n";
    text += "Game folder: " + utf8_text(*game_folder) + "\n";
  }
  const std::filesystem::path log_folder = log_file_folder();
  text += "Log folder: " + (log_folder.empty() ? std::string("none") : utf8_text(log_folder)) + "\n";
  const auto lines = last_log_lines(kDiagnosticsLogLines);
  // The heading gives the number of lines actually returned, so a log holding 12 lines is
  // announced as 12 and not as kDiagnosticsLogLines.
  text += "\nThe log's last " + std::to_string(lines.size()) + " lines:\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<CommandSpec> launcher_log_commands() {
  return {
      {names::command::kGetDiagnostics, {}, get_diagnostics},
      {names::command::kOpenLogFolder, {}, open_log_folder},
  };
}

}  // namespace frostmarch
