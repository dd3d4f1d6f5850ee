#include "selfupdate/swap_script.hpp"

namespace frostmarch {

std::string launcher_swap_script(std::string_view exe_name) {
  const std::string exe(exe_name);
  const std::string new_exe = kNewLauncherFileName;
  return "@echo off\n"
         "cd /d \"%~dp0.\"\n"
         "ping 127.0.0.1 -n 3 >nul\n"
         "copy /Y \"" + new_exe + "\" \"" + exe + "\"\n"
         "start \"\" \"" + exe + "\"\n"
         "del \"" + new_exe + "\"\n"
         "del \"%~f0\"\n";
}

}  // namespace frostmarch
