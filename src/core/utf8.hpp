#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace frostmarch {

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0 when it is malformed
// (overlong form, surrogate, value past U+10FFFF, cut short) or `bytes` is empty.
std::size_t utf8_sequence_length(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// The text with U+FFFD in place of every byte that is not part of well-formed UTF-8.
std::string replace_invalid_utf8(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, std::uint32_t code_point);

}  // namespace frostmarch
