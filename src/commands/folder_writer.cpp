/*
 * Names the two lock files under Cache/WL and turns an attempt on the writer lock into a held lock
 * or an error.
 */
#include "commands/folder_writer.hpp"

#include <string>

namespace frostmarch {

std::filesystem::path folder_lock_path(const std::filesystem::path& game_folder) {
  return game_folder / "Cache" / "WL" / "launcher.lock";
}

std::filesystem::path window_lock_path(const std::filesystem::path& game_folder) {
  return game_folder / "Cache" / "WL" / "window.lock";
}

Result<FolderLock> take_game_folder(const std::filesystem::path& game_folder, std::string_view busy_text) {
  auto lock = FolderLock::try_take(folder_lock_path(game_folder));
  if (!lock) return std::move(lock).take_error();
  // The Result fails when the attempt itself failed; an empty optional inside it means another
  // holder has the lock.
  if (!*lock) return make_error(std::string(busy_text), ErrorKind::Busy);
  return std::move(*std::move(lock).value());
}

}  // namespace frostmarch
