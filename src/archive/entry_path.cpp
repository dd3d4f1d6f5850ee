#include "archive/entry_path.hpp"

#include "platform/path_links.hpp"

namespace frostmarch {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<std::filesystem::path> entry_relative_path(std::string_view name) {
  if (name.empty() || is_separator(name.front()) || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') return std::nullopt;
  std::filesystem::path relative;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const std::string_view component = name.substr(start, end - start);
    if (component == "..") return std::nullopt;
    if (!component.empty() && component != ".") relative /= std::filesystem::path(std::u8string(component.begin(), component.end()));
    start = end + 1;
  }
  return relative;
}

bool stays_inside(const std::filesystem::path& game_folder, const std::filesystem::path& target) {
  const auto root = resolve_links(game_folder);
  const auto resolved = resolve_links(target);
  if (!root || !resolved) return false;

  auto r = root->begin();
  auto c = resolved->begin();
  for (; r != root->end(); ++r, ++c) {
    if (r->empty() && std::next(r) == root->end()) break;  // a trailing separator of the root
    if (c == resolved->end() || *r != *c) return false;
  }
  return true;
}

}  // namespace frostmarch
