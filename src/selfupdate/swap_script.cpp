#include "selfupdate/swap_script.hpp"

namespace frostmarch {

// cmd reads a batch file in the OEM code page and expands "%" in its text, so the text is fixed
// ASCII and the running executable's name comes in as the first argument. The new program is moved
// over the old one, which Windows refuses while the old launcher still runs; so it is tried again
// every two seconds until the old launcher has gone, or gives up after half a minute with a note
// for the launcher, which then starts as it was. A move is a rename: never half a launcher. Whether
// it happened is told by the new file being gone, not by the exit status, which not every cmd sets.
// The script deletes itself by its own name in its folder: a "%" in the folder's name would spoil
// its full path as cmd expands it.
std::string launcher_swap_script() {
  const std::string new_exe = kNewLauncherFileName;
  const std::string failure_note = kSwapFailureFileName;
  return "@echo off\n"
         "setlocal\n"
         "cd /d \"%~dp0.\"\n"
         "set tries=0\n"
         ":replace\n"
         "ping 127.0.0.1 -n 3 >nul\n"
         "move /Y \"" + new_exe + "\" \"%~1\" >nul 2>nul\n"
         "if not exist \"" + new_exe + "\" goto start\n"
         "set /a tries+=1\n"
         "if %tries% lss 15 goto replace\n"
         "echo The launcher file was still in use.>\"" + failure_note + "\"\n"
         ":start\n"
         "start \"\" \"%~1\"\n"
         "del \"" + new_exe + "\" 2>nul\n"
         "del \"" + std::string(kSwapScriptFileName) + "\"\n";
}

}  // namespace frostmarch
