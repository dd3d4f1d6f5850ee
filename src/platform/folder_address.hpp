#pragma once
// A local folder as the address Platform::open_url hands to the system, so that the system's file
// manager shows it: a file: URI where the desktop takes URIs (GIO), the plain path on Windows, whose
// shell opens a folder's path in Explorer.
#include <filesystem>
#include <string>

namespace frostmarch {

// `folder` is absolute and one the launcher chose itself (never a path from the page).
std::string folder_address(const std::filesystem::path& folder);

}  // namespace frostmarch
