/*
 * Splits an entry name at either slash and rebuilds it as a relative path, giving up with nullopt
 * on a root, drive prefix, NUL or "..".
 */
#include "archive/entry_path.hpp"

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
    // The u8string makes the bytes count as UTF-8 on each system. "Data//./a.txt" becomes
    // Data/a.txt, while "." alone gives an empty path, not nullopt.
    if (!component.empty() && component != ".") relative /= std::filesystem::path(std::u8string(component.begin(), component.end()));
    start = end + 1;
  }
  return relative;
}

}  // namespace frostmarch
