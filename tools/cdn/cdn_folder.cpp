/*
 * Walks an object key segment by segment and refuses the key at the first segment that is empty, a
 * dot name or holds a character outside the permitted set.
 */
#include "cdn_folder.hpp"

#include <algorithm>
#include <cctype>

namespace frostmarch::operator_tool {

namespace {
bool is_key_character(char c) {
  // std::isalnum is undefined for negative values and plain char may be signed, so the byte is
  // cast first.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}
}  // namespace

Status check_object_key(std::string_view key) {
  const std::string quoted = "object key \"" + std::string(key) + "\"";
  if (key.empty()) return make_error("the object key is empty");
  std::size_t start = 0;
  // Also runs when start equals the size, which catches a trailing '/': "a/" yields "a", then
  // start 2 and an empty segment.
  while (start <= key.size()) {
    const std::size_t end = std::min(key.find('/', start), key.size());
    const std::string_view segment = key.substr(start, end - start);
    if (segment.empty()) return make_error(quoted + " has an empty path segment (a leading, doubled or trailing '/')");
    if (segment == "." || segment == "..") return make_error(quoted + " contains a \".\" or \"..\" segment");
    if (!std::all_of(segment.begin(), segment.end(), is_key_character))
      return make_error(quoted + " may only hold letters, digits, '.', '_', '-' and '/' between segments");
    start = end + 1;
  }
  return {};
}

}  // namespace frostmarch::operator_tool
