#include "archive/entry_path.hpp"

#include <deque>
#include <system_error>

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
  std::error_code error;
  const auto root = std::filesystem::weakly_canonical(game_folder, error);
  if (error) return false;
  const auto absolute_target = std::filesystem::absolute(target, error);
  if (error) return false;

  // Walk the target component by component, replacing every link met on the way (even a
  // dangling one, which the file system would still follow when creating) by its target.
  std::deque<std::filesystem::path> pending(absolute_target.begin(), absolute_target.end());
  std::filesystem::path current;
  int links = 0;
  while (!pending.empty()) {
    const std::filesystem::path component = std::move(pending.front());
    pending.pop_front();
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      current = current.parent_path();
      continue;
    }
    const auto next = current / component;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(next, error))) {
      current = next;
      continue;
    }
    if (++links > 40) return false;
    const auto link = std::filesystem::read_symlink(next, error);
    if (error) return false;
    if (link.is_absolute()) current.clear();
    pending.insert(pending.begin(), link.begin(), link.end());
  }

  auto r = root.begin();
  auto c = current.begin();
  for (; r != root.end(); ++r, ++c) {
    if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator of the root
    if (c == current.end() || *r != *c) return false;
  }
  return true;
}

}  // namespace frostmarch
