/*
 * Removes the game client's cache folder, either through the bridge command or by a direct call.
 * The command locates the game folder, takes its writer lock and then calls clear_game_cache,
 * which takes no lock itself. The first failure ends the work, and entries already removed by then
 * stay removed.
 */
#include "game/game_cache.hpp"

#include <system_error>

#include "commands/folder_writer.hpp"
#include "commands/names.hpp"
#include "config/game_folder.hpp"
#include "core/system_failure.hpp"
#include "platform/path_links.hpp"

namespace frostmarch {
namespace {

// Depth first; a link is an entry of its own, never a folder to go into.
Status remove_tree(const std::filesystem::path& path) {
  if (is_link(path)) {
    if (auto removed = remove_link(path); !removed) return about_path(path, std::move(removed).take_error());
    return {};
  }
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
    // A folder can be removed only once it is empty, so its entries go first. A failed open or
    // step also ends this loop, which is why the error is looked at again after it.
    for (std::filesystem::directory_iterator entries(path, error), end; !error && entries != end; entries.increment(error)) {
      if (auto removed = remove_tree(entries->path()); !removed) return removed;
    }
    if (error) return about_path(path, system_failure(error));
  }
  std::filesystem::remove(path, error);
  if (error) return about_path(path, system_failure(error));
  return {};
}

Result<nlohmann::json> clear_game_cache_command(const CommandContext& context, const CommandArgs&) {
  auto folder = locate_game_folder(context.platform);
  if (!folder) return std::move(folder).take_error();
  auto writer = take_game_folder(*folder, kGameBeingUpdated);
  if (!writer) return std::move(writer).take_error();
  auto cleared = clear_game_cache(*folder);
  if (!cleared) return std::move(cleared).take_error();
  return nlohmann::json{{"cleared", *cleared == CacheClearing::Cleared}};
}

}  // namespace

Result<CacheClearing> clear_game_cache(const std::filesystem::path& game_folder) {
  const std::filesystem::path cache = game_cache_folder(game_folder);
  std::error_code error;
  const auto status = std::filesystem::symlink_status(cache, error);
  // Asked before the error code, since the library may set one for a missing path too; the other
  // order could report an absent cache as a failure.
  if (status.type() == std::filesystem::file_type::not_found) return CacheClearing::NothingThere;
  if (error) return about_path(cache, system_failure(error));
  if (auto removed = remove_tree(cache); !removed) return std::move(removed).take_error();
  return CacheClearing::Cleared;
}

std::vector<CommandSpec> game_cache_commands() {
  return {{names::command::kClearGameCache, {}, clear_game_cache_command}};
}

}  // namespace frostmarch
