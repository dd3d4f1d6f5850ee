#include "platform/folder_confinement.hpp"

#include <system_error>

#include "platform/path_links.hpp"

namespace frostmarch {
namespace {

// True when `path` lies strictly below `base`; both absolute and normal.
bool strictly_below(const std::filesystem::path& base, const std::filesystem::path& path) {
  const auto relative = path.lexically_relative(base);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

}  // namespace

bool is_inside_game_folder(const std::filesystem::path& game_folder, const std::filesystem::path& path) {
  std::error_code error;
  const auto root = std::filesystem::absolute(game_folder, error).lexically_normal();
  if (error) return false;
  const auto target = std::filesystem::absolute(path, error).lexically_normal();
  if (error || !strictly_below(root, target)) return false;

  const auto resolved = resolve_links(target);
  const auto resolved_root = resolve_links(root);
  if (!resolved || !resolved_root) return false;
  if (strictly_below(*resolved_root, *resolved)) return true;

  // A folder placed directly in the game folder as a link is the player's choice: what lies below
  // it counts as inside, as long as the resolved target stays below the link's own target.
  const auto top = root / *target.lexically_relative(root).begin();
  if (top == target) return false;
  const auto top_link = link_destination(top);
  if (!top_link || !*top_link) return false;
  const auto resolved_top = resolve_links(top);
  return resolved_top && strictly_below(*resolved_top, *resolved);
}

}  // namespace frostmarch
