/*
 * Checks how PosixPlatform answers from the real system: the path of the running program,
 * environment values, the screen size and detached child processes. Path and screen size can be
 * replaced through constructor options, while the environment and spawn tests go through the
 * actual process. The spawn tests judge a child by the file it leaves behind, or by the system's
 * error text when it can't start.
 */
#include "platform/posix_platform.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::wait_for_file;
using testing::write_file;

TEST(PosixPlatform, ExecutablePathIsThisProgramUnlessOverridden) {
  auto own = PosixPlatform().executable_path();
  ASSERT_TRUE(own.ok()) << own.error();
  // The name is that of the running test binary, so renaming the build target breaks this line.
  EXPECT_EQ(own->filename(), "integration_tests");
  EXPECT_TRUE(own->is_absolute());

  PosixPlatform placed({.executable_path = "/games/wow/frostmarch-cli", .screen = ScreenSize{1280, 800}});
  EXPECT_EQ(*placed.executable_path(), "/games/wow/frostmarch-cli");
  EXPECT_EQ(placed.primary_screen_size().width, 1280u);
  // Without a screen option the height is 0, which callers have to take as "unknown".
  EXPECT_EQ(PosixPlatform().primary_screen_size().height, 0u);
}

TEST(PosixPlatform, EnvironmentRefusesValuesThatAreNotUtf8) {
  PosixPlatform platform;
  setenv("FROSTMARCH_TEST_VALUE", "caf\xC3\xA9", 1);
  EXPECT_EQ(platform.environment("FROSTMARCH_TEST_VALUE"), "caf\xC3\xA9");
  // An empty value is still a value: it must come back as "", distinct from the nullopt of an
  // unset variable.
  setenv("FROSTMARCH_TEST_VALUE", "", 1);
  EXPECT_EQ(platform.environment("FROSTMARCH_TEST_VALUE"), "");
  // 0xE9 alone opens a three-byte UTF-8 sequence that never continues, so the whole value is
  // refused, not repaired.
  setenv("FROSTMARCH_TEST_VALUE", "caf\xE9", 1);
  EXPECT_EQ(platform.environment("FROSTMARCH_TEST_VALUE"), std::nullopt);
  unsetenv("FROSTMARCH_TEST_VALUE");
  EXPECT_EQ(platform.environment("FROSTMARCH_TEST_VALUE"), std::nullopt);
}

TEST(PosixPlatform, SpawnStartsTheProgramInItsWorkingFolderWithItsArguments) {
  TempFolder folder;
  auto program = folder / "record.sh";
  // The script writes to "$2.tmp" and renames it at the end, so wait_for_file can't see a
  // half-written record.
  write_file(program, "#!/bin/sh\npwd > \"$2.tmp\"\nprintf '%s' \"$1\" >> \"$2.tmp\"\nmv \"$2.tmp\" \"$2\"\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  auto work = folder / "game folder";
  std::filesystem::create_directories(work);
  auto record = folder / "record.txt";

  // The first argument is full of shell syntax. It arrives unchanged only if no shell parses it on
  // the way.
  ASSERT_TRUE(PosixPlatform().spawn_detached(program, {"a & b | c; $(x)", record.string()}, work).ok());
  ASSERT_TRUE(wait_for_file(record));
  EXPECT_EQ(read_file(record), work.string() + "\na & b | c; $(x)");
}

TEST(PosixPlatform, SpawnFailuresCarryTheSystemText) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "Wow.exe");
  PosixPlatform platform;
  auto missing = platform.spawn_detached(folder / "absent", {}, folder.path());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
  // Executing a directory fails with EACCES, hence "Permission denied". Both failures must reach
  // the caller even though the child is detached.
  auto directory = platform.spawn_detached(folder / "Wow.exe", {}, folder.path());
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error(), "Permission denied");
}

}  // namespace
}  // namespace frostmarch
