#pragma once
// UTF-8 inside, UTF-16 at the Windows API, and the system's description of an error code.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch::win32 {

// Ill-formed input becomes U+FFFD in either direction.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's description of the error (FormatMessageW), or "Windows error N" when it has none,
// with the kind the code stands for (a full disk, a refused access).
Error error_from_code(unsigned long code);
// The same for GetLastError().
Error last_error();

}  // namespace frostmarch::win32
