#pragma once
// The batch script that replaces the launcher on Windows once the running one has exited.
#include <string>

namespace frostmarch {

inline constexpr const char* kNewLauncherFileName = "wow-frostmarch-launcher-new.exe";
inline constexpr const char* kSwapScriptFileName = "launcher-update.bat";
// Left beside the launcher when the script could not replace it; the next update check reports it.
inline constexpr const char* kSwapFailureFileName = "launcher-update-failed.txt";

// ASCII, line feeds only; run as `launcher-update.bat "<running executable's file name>"`.
std::string launcher_swap_script();

}  // namespace frostmarch
