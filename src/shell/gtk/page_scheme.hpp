#pragma once
// The page's own origin, frostmarch://app/, answered from the embedded files.
#include <webkit2/webkit2.h>

namespace frostmarch {

inline constexpr const char* kPageScheme = "frostmarch";
inline constexpr const char* kPageOrigin = "frostmarch://app";

void register_page_scheme(WebKitWebContext* context);

}  // namespace frostmarch
