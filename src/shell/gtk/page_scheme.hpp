#pragma once
// The page's own origin, frostmarch://app/, answered from the embedded files.
#include <webkit2/webkit2.h>

#include "app/assets.hpp"

namespace frostmarch {

inline constexpr const char* kPageScheme = "frostmarch";
inline constexpr const char* kPageOrigin = "frostmarch://app";

// Answers the scheme from `page`, which outlives the context.
void register_page_scheme(WebKitWebContext* context, const AssetTable& page);

}  // namespace frostmarch
