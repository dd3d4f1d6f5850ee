/*
 * Measures, checks, repairs and writes UTF-8 one sequence at a time. The check and the repair both
 * walk the text by asking utf8_sequence_length about its front and cutting that many bytes off, so
 * a single decoder decides what is well formed. A length of 0 ends the check at once, while the
 * repair puts in U+FFFD and goes on.
 */
#include "core/utf8.hpp"

namespace frostmarch {

std::size_t utf8_sequence_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return 1;
  std::size_t extra;
  unsigned code_point;
  // C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF, so they end in 0
  // like a stray continuation byte.
  if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; code_point = lead & 0x1F; }
  else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; code_point = lead & 0x0F; }
  else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; code_point = lead & 0x07; }
  else return 0;
  if (bytes.size() <= extra) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(bytes[k]);
    if ((c & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (c & 0x3F);
  }
  // E0 9F BF decodes to 0x7FF, which fits in two bytes, so it is refused as overlong.
  if ((extra == 2 && code_point < 0x800) || (extra == 3 && code_point < 0x10000)) return 0;
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return extra + 1;
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t length = utf8_sequence_length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = utf8_sequence_length(bytes);
    if (length == 0) {
      append_utf8(text, 0xFFFD);
      // Dropping a single byte keeps what follows a broken lead: E2 41 becomes U+FFFD and then
      // "A".
      bytes.remove_prefix(1);
    } else {
      text.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return text;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace frostmarch
