// How the game is started, decided by what the platform can run: a Windows Wow.exe goes through Wine
// unless the platform runs Windows programs itself.
#include <gtest/gtest.h>

#include "game/launch.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

TEST(GameStart, AWindowsProgramStartsThroughWineOnlyWhereThePlatformCannotRunIt) {
  testing::TempFolder folder;
  testing::write_file(folder / "Wow.exe", "MZ\x90 not really a program");
  testing::write_file(folder / "bin" / "wine", "#!/bin/sh\n");
  std::filesystem::permissions(folder / "bin" / "wine", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);

  testing::FakePlatform posix;
  posix.env["PATH"] = (folder / "bin").string();
  ASSERT_TRUE(start_game_program(posix, folder / "Wow.exe", folder.path()));
  ASSERT_EQ(posix.spawns().size(), 1u);
  EXPECT_EQ(posix.spawns()[0].program, folder / "bin" / "wine");
  EXPECT_EQ(posix.spawns()[0].args, std::vector<std::string>{(folder / "Wow.exe").string()});

  testing::FakePlatform windows;
  windows.windows = true;  // and no wine anywhere
  ASSERT_TRUE(start_game_program(windows, folder / "Wow.exe", folder.path()));
  ASSERT_EQ(windows.spawns().size(), 1u);
  EXPECT_EQ(windows.spawns()[0].program, folder / "Wow.exe");
  EXPECT_TRUE(windows.spawns()[0].args.empty());
  EXPECT_EQ(windows.spawns()[0].working_dir, folder.path());
}

}  // namespace
}  // namespace frostmarch
