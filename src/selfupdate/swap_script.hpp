#pragma once
// The batch script that replaces the launcher on Windows once the running one has exited.
#include <string>
#include <string_view>

namespace frostmarch {

inline constexpr const char* kNewLauncherFileName = "wow-frostmarch-launcher-new.exe";
inline constexpr const char* kSwapScriptFileName = "launcher-update.bat";

// Seven lines, line feeds only; exe_name is the running executable's file name, inserted unchanged.
std::string launcher_swap_script(std::string_view exe_name);

}  // namespace frostmarch
