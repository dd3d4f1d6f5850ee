#pragma once
// The OS layer of the system the program is built for, so that the programs name no system.
#ifdef _WIN32
#include "platform/win32_platform.hpp"
#else
#include "platform/posix_platform.hpp"
#endif

namespace frostmarch {

#ifdef _WIN32
using NativePlatform = Win32Platform;
#else
using NativePlatform = PosixPlatform;
#endif

}  // namespace frostmarch
