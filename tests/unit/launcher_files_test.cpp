/*
 * Checks which paths, relative to the game folder, count as the launcher's own rather than the
 * game's.
 */
#include "config/launcher_files.hpp"

#include <gtest/gtest.h>

namespace frostmarch {
namespace {

TEST(LauncherFiles, TheLaunchersOwnFilesAreKnownInAnyLetterCase) {
  struct Case {
    const char* relative;
    bool owned;
  };
  // Names such as `config.json` count only at the top of the game folder, and `Cache/WL` only from
  // there, together with everything below it. Leftovers of unfinished work are known by their
  // endings in any folder, so `Data/patch-4.MPQ.part` is owned and `Data/partial.MPQ` is not.
  // `Cache` itself stays the game's, although it contains `Cache/WL`.
  const Case cases[] = {
      {"config.json", true},
      {"CONFIG.JSON", true},
      {"manifest.json", true},
      {"./Manifest.json", true},
      {"wow-frostmarch-launcher", true},
      {"Wow-Frostmarch-Launcher.exe", true},
      {"frostmarch-cli", true},
      {"frostmarch-cli.exe", true},
      {"wow-frostmarch-launcher-new.exe", true},
      {"launcher-update.bat", true},
      {"launcher-update-failed.txt", true},
      {"Cache/WL", true},
      {"Cache/WL/", true},
      {"cache/wl/client.zip.manifest", true},
      {"Cache/WL/launcher.lock", true},
      {"Cache/WL/deeper/anything", true},
      {"Data/patch-4.MPQ.part", true},
      {"Data/patch-4.MPQ.PART.resume", true},
      {"Cache/WL/client.zip.segments", true},
      {"Data/common.MPQ.frostmarch-unpacking", true},
      {"WTF/Config.wtf.tmp-12345", true},
      // The game's own files, including its data cache and files that only look alike.
      {"Wow.exe", false},
      {"Cache", false},
      {"Cache/WDB/enUS/creaturecache.wdb", false},
      {"Data/config.json", false},
      {"Data/Cache/WL/x", false},
      {"config.json.bak", false},
      {"Data/patch-4.MPQ", false},
      {"Data/partial.MPQ", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_launcher_file(std::filesystem::path(c.relative)), c.owned) << c.relative;
  }
}

}  // namespace
}  // namespace frostmarch
