/*
 * Builds one flat command table by joining the lists that the features return. The order of the
 * calls is the order of the table, and the result is built anew on each call.
 */
#include "app/command_table.hpp"

#include "app/app_info.hpp"
#include "app/launcher_log.hpp"
#include "app/preference_commands.hpp"
#include "client_install/client_download_commands.hpp"
#include "commands/dispatcher_commands.hpp"
#include "game/game_cache.hpp"
#include "game/game_commands.hpp"
#include "game/launch.hpp"
#include "news/news.hpp"
#include "patches/patch_commands.hpp"
#include "patches/patch_recheck.hpp"
#include "patches/patched_files.hpp"
#include "selfupdate/selfupdate_commands.hpp"

namespace frostmarch {

namespace {

// The list is taken by value so that its specs can be moved out. Names are not compared, so a
// duplicate would simply be added.
void append(std::vector<CommandSpec>& table, std::vector<CommandSpec> commands) {
  for (CommandSpec& command : commands) table.push_back(std::move(command));
}

}  // namespace

std::vector<CommandSpec> launcher_commands(RestartArguments restart_arguments) {
  std::vector<CommandSpec> table;
  append(table, dispatcher_own_commands());
  append(table, game_commands());
  append(table, game_cache_commands());
  // The three functions are handed over as arguments and not called here.
  append(table, client_download_commands(prepare_game_client, patched_file_paths, recheck_patch_files));
  append(table, app_info_commands());
  append(table, preference_commands());
  append(table, launcher_log_commands());
  append(table, patch_commands());
  append(table, selfupdate_commands(std::move(restart_arguments)));
  append(table, news_commands());
  return table;
}

}  // namespace frostmarch
