#pragma once
// Replaces the running launcher with the newer release announced on the CDN.
#include <string_view>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

inline constexpr const char* kVerificationFailed = "The new launcher failed verification; it was not installed.";

// Downloads the release beside the running executable, checks its signature against public_key,
// puts it in place, starts it and ends this process with status 0. Returns only on failure.
Status perform_launcher_update(Platform& platform, std::string_view public_key);

}  // namespace frostmarch
