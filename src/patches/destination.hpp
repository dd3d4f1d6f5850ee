#pragma once
// Where a listed patch file goes in the game folder, and whether it still has to be fetched.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace frostmarch {

// Pure; touches no file. Both '/' and '\' separate components in name and dest on every system;
// the result is built with the native separator. The result is not confined: see
// is_inside_game_folder.
std::filesystem::path resolve_patch_destination(const std::filesystem::path& game_folder, std::string_view name,
                                                const std::optional<std::string>& dest);

// True when the path is missing, its metadata cannot be read, or it is empty.
bool needs_download(const std::filesystem::path& path);

// Whether a destination built from the CDN's names may be written. The rule, in two steps:
// - written as it is, with "." and ".." resolved but no link followed, the path lies strictly
//   below the game folder (a ".." in a name never climbs out);
// - with every existing link followed, it still lies strictly below the game folder, or below the
//   target of a link that sits directly in the game folder on the path's way (a Data folder the
//   player moved elsewhere and linked back). A link deeper down, or the destination itself being a
//   link, that leads anywhere else is refused, so no name from the CDN can reach outside.
bool is_inside_game_folder(const std::filesystem::path& game_folder, const std::filesystem::path& path);

}  // namespace frostmarch
