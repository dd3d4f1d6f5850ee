#pragma once
// Standard base64 (RFC 4648, alphabet with '+' and '/', '=' padding). The decoder is strict: it
// takes only the canonical encoding, so one text always stands for exactly one byte string.
#include <optional>
#include <string>
#include <string_view>

namespace frostmarch::base64 {

std::string encode(std::string_view bytes);

// nullopt for any text that encode() would not have produced: a length that is not a multiple of
// four, a character outside the alphabet (white space included), misplaced padding, or padding
// bits that are not zero.
std::optional<std::string> decode(std::string_view text);

}  // namespace frostmarch::base64
