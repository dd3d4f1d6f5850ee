// The Windows OS layer, run under Wine: wide system calls with UTF-8 on our side.
#include "platform/win32_platform.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include "core/files.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::wait_for_file;

TEST(Win32Platform, ExecutablePathIsThisProgramUnlessOverridden) {
  auto own = Win32Platform().executable_path();
  ASSERT_TRUE(own.ok()) << own.error();
  EXPECT_EQ(own->filename(), "windows_platform_tests.exe");
  EXPECT_TRUE(own->is_absolute());

  Win32Platform placed({.executable_path = utf8_path("C:/Игры/WoW/frostmarch-cli.exe"), .screen = ScreenSize{1280, 800}});
  EXPECT_EQ(*placed.executable_path(), utf8_path("C:/Игры/WoW/frostmarch-cli.exe"));
  EXPECT_EQ(placed.primary_screen_size().width, 1280u);
}

TEST(Win32Platform, EnvironmentIsReadAsUtf8) {
  Win32Platform platform;
  SetEnvironmentVariableW(L"FROSTMARCH_TEST_VALUE", L"Игры 游戏");
  EXPECT_EQ(platform.environment("FROSTMARCH_TEST_VALUE"), "Игры 游戏");
  SetEnvironmentVariableW(L"FROSTMARCH_TEST_VALUE", nullptr);
  EXPECT_EQ(platform.environment("FROSTMARCH_TEST_VALUE"), std::nullopt);
}

// The started program reads back every argument as it was given, whatever quotes, backslashes and
// characters it holds, and runs in a folder with a non-ASCII name.
TEST(Win32Platform, SpawnStartsTheProgramInItsWorkingFolderWithItsArguments) {
  TempFolder folder;
  const auto work = folder / utf8_path("Игры 游戏 folder");
  std::filesystem::create_directories(work);
  const auto record = folder / utf8_path("запись.txt");
  const std::vector<std::string> args = {"a & b | c; %PATH%", "say \"hi\"", "C:\\Games\\", "", "Игры 游戏"};
  auto with_record = args;
  with_record.push_back(utf8_text(record));

  ASSERT_TRUE(Win32Platform().spawn_detached(FROSTMARCH_RECORD_START, with_record, work).ok());
  ASSERT_TRUE(wait_for_file(record));
  std::string expected = utf8_text(work);
  for (const auto& arg : args) expected += "\n" + arg;
  EXPECT_EQ(read_file(record), expected + "\n");
}

TEST(Win32Platform, SpawnFailuresCarryTheSystemText) {
  TempFolder folder;
  auto missing = Win32Platform().spawn_detached(folder / "Wow.exe", {}, folder.path());
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().empty());
  EXPECT_EQ(missing.error().find("Windows error"), std::string::npos) << missing.error();
  EXPECT_NE(missing.error().back(), '\n');
}

// The free space of the drive under a non-ASCII folder, and the system's text for a folder that
// is not there.
TEST(Win32Platform, FreeSpaceIsTheDrivesAndAMissingFolderIsAnError) {
  TempFolder folder;
  const auto game = folder / utf8_path("Игры 游戏");
  std::filesystem::create_directories(game);
  auto space = Win32Platform().free_space(game);
  ASSERT_TRUE(space.ok()) << space.error();
  EXPECT_GT(*space, 0u);

  auto missing = Win32Platform().free_space(folder / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().find("Windows error"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace frostmarch
