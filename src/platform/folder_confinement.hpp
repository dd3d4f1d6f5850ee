#pragma once
// The one rule for where the launcher may write a file named by the CDN (a client archive entry, a
// patch destination) and which files a repair checks: inside the game folder, seen through the
// links the player made.
#include <filesystem>

namespace frostmarch {

// Whether `path` may be written for the game folder. The rule, in two steps:
// - written as it is, with "." and ".." resolved but no link followed, the path lies strictly
//   below the game folder (a ".." in a name never climbs out);
// - with every existing link (symbolic link or junction) followed, it still lies strictly below the
//   game folder, or below the target of a link that sits directly in the game folder on the path's
//   way (a Data folder the player moved to another disk and linked back). A link deeper down, or
//   the path itself being such a top-level link, that leads anywhere else is refused, so no name
//   from the CDN can reach outside.
bool is_inside_game_folder(const std::filesystem::path& game_folder, const std::filesystem::path& path);

}  // namespace frostmarch
