#pragma once
// Entry names as UTF-8: taken as UTF-8 when the entry says so (general-purpose bit 11), decoded
// from code page 437 otherwise.
#include <string>
#include <string_view>

namespace frostmarch::zip {

std::string decode_entry_name(std::string_view raw, bool utf8_flag);

}  // namespace frostmarch::zip
