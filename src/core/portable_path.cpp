/*
 * Splits a path at both kinds of slash and judges its components one by one. check_portable_path
 * stops at the first component with a problem. CaseTwins::add joins the components again in two
 * forms, one as spelled and one folded to lower case, and looks the folded form up among those it
 * has seen. The name rules compare bytes, while folding decodes UTF-8 to code points and encodes
 * them again. The map lives as long as its CaseTwins object, so paths to be compared with each
 * other must go through the same one.
 */
#include "core/portable_path.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/utf8.hpp"

namespace frostmarch {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string_view> components_of(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  // `<=` gives a path that ends in a separator one more round, whose empty component is dropped.
  // The views point into `path` and are good only while its text lives.
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != "." && component != "..") components.push_back(component);
    start = end + 1;
  }
  return components;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Windows opens a device for these names whatever follows the first dot, and whatever blanks end
// the part before it.
bool is_device_name(std::string_view name) {
  // Without a dot, find gives npos and the whole name is taken. "nul .x" leaves "nul " here and
  // "nul" after the loop.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string lower = ascii_lower(base);
  static constexpr std::array<std::string_view, 6> kDevices = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  if (std::ranges::find(kDevices, lower) != kDevices.end()) return true;
  if (!lower.starts_with("com") && !lower.starts_with("lpt")) return false;
  // "com1" leaves "1" and is a device; "com10" leaves "10", which matches neither test and is an
  // ordinary name.
  const std::string_view number = std::string_view(lower).substr(3);
  static constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
         std::ranges::find(kSuperscripts, number) != kSuperscripts.end();
}

std::string quoted(std::string_view name) {
  std::string text = "\"";
  text += replace_invalid_utf8(name);
  text += '"';
  return text;
}

// Why Windows or Linux would not keep `name` as one ordinary file of that name, or "" when both do.
std::string name_problem(std::string_view name) {
  if (name.size() > kMaxNameBytes) {
    return "a name in it is " + std::to_string(name.size()) + " bytes long, more than the " +
           std::to_string(kMaxNameBytes) + " a file name may have";
  }
  // components_of yields no empty names, which the calls of back() after this loop rely on.
  for (const char c : name) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control
    // character.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return quoted(name) + " holds a control character";
    if (c == ':') return quoted(name) + " holds ':', which Windows reads as a drive or a stream of a file";
    if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
      return quoted(name) + " holds '" + std::string(1, c) + "', which Windows does not allow in a file name";
    }
  }
  if (is_device_name(name)) return quoted(name) + " is a name Windows keeps for a device";
  if (name.back() == '.') return quoted(name) + " ends with a dot, which Windows drops";
  if (name.back() == ' ') return quoted(name) + " ends with a blank, which Windows drops";
  return {};
}

// The lower-case letter of an upper-case one in the scripts CaseTwins folds; any other code
// point is returned as it is.
std::uint32_t folded(std::uint32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  // In these ranges the upper-case letter is even and its lower-case one follows it: 0x100 becomes
  // 0x101, and 0x101 stays.
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  // Here the upper-case letter is the odd one: 0x139 becomes 0x13A, and 0x13A stays.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if ((c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// Needs one well-formed sequence of 1 to 4 bytes. C3 89 gives (0x03 << 6) | 0x09 = 0xC9, which
// folded() turns into 0xE9.
std::uint32_t decode(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(sequence[i])); };
  switch (sequence.size()) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

std::string folded_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    const std::size_t length = utf8_sequence_length(name);
    if (length == 0) {  // a byte that is not UTF-8 stays as it is
      out += name.front();
      name.remove_prefix(1);
      continue;
    }
    append_utf8(out, folded(decode(name.substr(0, length))));
    name.remove_prefix(length);
  }
  return out;
}

}  // namespace

Status check_portable_path(std::string_view relative) {
  for (const std::string_view name : components_of(relative)) {
    if (std::string problem = name_problem(name); !problem.empty()) return make_error(std::move(problem));
  }
  return {};
}

std::optional<std::string> CaseTwins::add(std::string_view relative) {
  std::string spelling;
  std::string key;
  for (const std::string_view name : components_of(relative)) {
    if (!spelling.empty()) {
      spelling += '/';
      key += '/';
    }
    spelling += name;
    key += folded_name(name);
  }
  // try_emplace leaves an earlier entry untouched, so the first spelling stays the reference.
  // After "Data/a.MPQ", the path "data/A.mpq" meets the same key "data/a.mpq" with another
  // spelling and gets "Data/a.MPQ" back.
  const auto [first, added] = seen_.try_emplace(std::move(key), FirstName{std::string(relative), spelling});
  if (added || first->second.spelling == spelling) return std::nullopt;
  return first->second.given;
}

}  // namespace frostmarch
