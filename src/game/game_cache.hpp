#pragma once
// The game's own cache, Cache/WDB in the game folder: what the game client keeps of what the realm
// told it (creatures, items, quests). Stale entries show as wrong names or missing texts in the game,
// and the usual remedy is to remove the folder; the game builds it anew. Cache/WL beside it is the
// launcher's download folder and is never touched here.
//
// clear_game_cache (bridge command, no arguments) removes Cache/WDB under the game folder's writer
// lock and answers {"cleared": true}, or {"cleared": false} when there was none. While another writer
// holds the folder it fails with ErrorKind::Busy and the busy text of every game-folder writer.
#include <filesystem>
#include <vector>

#include "commands/command.hpp"
#include "core/result.hpp"

namespace frostmarch {

enum class CacheClearing { Cleared, NothingThere };

inline std::filesystem::path game_cache_folder(const std::filesystem::path& game_folder) {
  return game_folder / "Cache" / "WDB";
}

// Removes Cache/WDB with all it holds. A link (symbolic link, or junction on Windows) at Cache/WDB or
// anywhere inside is removed as a link: what it leads to is never followed into. The caller holds
// the folder's writer lock.
Result<CacheClearing> clear_game_cache(const std::filesystem::path& game_folder);

std::vector<CommandSpec> game_cache_commands();

}  // namespace frostmarch
