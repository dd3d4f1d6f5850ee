/*
 * Checks how the game folder follows from the executable's path, when a client in it counts as
 * installed, and how config.json and the environment combine into the launcher's settings. A fake
 * platform supplies the path and the environment, while the files are real ones in temporary
 * folders. Several tests change the folder between two calls, because each answer has to reflect
 * the disk at that moment.
 */
#include "config/game_folder.hpp"

#include <gtest/gtest.h>

#include "config/launcher_config.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

// The path is not normalised, so ".." stays in the result. A bare file name has an empty parent
// and is an error. "/" needs a check of its own, since std::filesystem gives "/" as its own
// parent.
TEST(GameFolder, IsTheExecutablesParentAsReported) {
  testing::FakePlatform platform;
  struct Case {
    Result<fs::path> exe;
    const char* folder;  // nullptr: error expected
    const char* error;
  };
  const Case cases[] = {
      {fs::path("/games/wow/../wow/launcher"), "/games/wow/../wow", nullptr},
      {fs::path("/launcher"), "/", nullptr},
      {fs::path("launcher"), nullptr, "no parent dir"},
      {fs::path("/"), nullptr, "no parent dir"},
      {make_error("No such file or directory"), nullptr, "No such file or directory"},
  };
  for (const auto& c : cases) {
    platform.exe_path = c.exe;
    auto folder = locate_game_folder(platform);
    if (c.folder) {
      ASSERT_TRUE(folder.ok()) << folder.error();
      EXPECT_EQ(*folder, c.folder);
    } else {
      ASSERT_FALSE(folder.ok());
      EXPECT_EQ(folder.error(), c.error);
    }
  }
}

TEST(GameFolder, InstalledWhenAnEntryNamedWowExeInAnyCaseIsReadable) {
  struct Case {
    const char* entry;
    bool folder;
    bool installed;
  };
  const Case cases[] = {
      {"Wow.exe", false, true}, {"wow.exe", false, true}, {"WOW.EXE", false, true},
      {"Wow.exe", true, true},  {"Wow.ex", false, false}, {"Wow.exe.bak", false, false},
  };
  for (const auto& c : cases) {
    TempFolder game;
    if (c.folder) {
      fs::create_directories(game / c.entry);
    } else {
      write_file(game / c.entry, "x");
    }
    EXPECT_EQ(is_wow_installed(game.path()), c.installed) << c.entry;
    if (c.installed) {
      // The name is returned as spelled on disk, which matters where file names are
      // case-sensitive.
      EXPECT_EQ(find_wow_exe(game.path())->filename(), c.entry);
    }
  }
  TempFolder broken;
  // The name matches, but the link leads nowhere, so the entry is not readable.
  fs::create_symlink(broken / "missing-target", broken / "Wow.exe");
  EXPECT_FALSE(is_wow_installed(broken.path()));
  EXPECT_FALSE(is_wow_installed(broken / "no such folder"));
}

TEST(GameFolder, DeletingWowExeChangesTheNextAnswer) {
  TempFolder game;
  write_file(game / "wow.exe", "x");
  EXPECT_TRUE(is_wow_installed(game.path()));
  fs::remove(game / "wow.exe");
  EXPECT_FALSE(is_wow_installed(game.path()));
}

TEST(GameFolder, ADownloadMarkerDoesNotHideAClient) {
  TempFolder game;
  write_file(game / "Cache" / "WL" / "client.zip.manifest", "full");
  EXPECT_TRUE(client_install_unfinished(game.path()));
  EXPECT_FALSE(is_wow_installed(game.path()));
  // Wow.exe is unpacked last, or copied in by the player: either way the client is complete.
  write_file(game / "Wow.exe", "MZ");
  EXPECT_TRUE(is_wow_installed(game.path()));
}

TEST(LauncherConfigFile, IsReadBesideTheExecutableAfreshEachTime) {
  TempFolder game;
  testing::FakePlatform platform;
  platform.exe_path = game / "launcher";
  platform.env = {{"WOW_LAUNCHER_CDN", "https://env.example/cdn"}};
  EXPECT_EQ(load_launcher_config(platform).cdnBaseUrl, "https://env.example/cdn");

  write_file(game / "config.json", R"({"cdnBaseUrl": "https://file.example/cdn", "websiteUrl": null})");
  auto from_file = load_launcher_config(platform);
  EXPECT_EQ(from_file.cdnBaseUrl, "https://file.example/cdn");

  write_file(game / "config.json", R"({"cdnBaseUrl": null, "realmlist": "logon.example"})");
  auto edited = load_launcher_config(platform);
  // A null in the file counts as not set, so the environment's value applies again.
  EXPECT_EQ(edited.cdnBaseUrl, "https://env.example/cdn");
  EXPECT_EQ(edited.realmlist, "logon.example");

  fs::remove(game / "config.json");
  // A folder by that name cannot be read as a file; the defaults are used and no error is raised.
  fs::create_directories(game / "config.json");
  EXPECT_EQ(load_launcher_config(platform).realmlist, default_launcher_config(platform).realmlist);
}

}  // namespace
}  // namespace frostmarch
