/*
 * Covers the two steps that keep written files within the game folder: turning an archive entry's
 * name into a relative path, and following links on disk to see where a path really ends. The
 * first works on text alone and gives no path for a name it refuses. The second needs real folders
 * and links, so its test builds them in a temporary folder.
 */
#include <gtest/gtest.h>

#include "archive/entry_path.hpp"
#include "platform/folder_confinement.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

TEST(EntryRelativePath, OnlyPlainRelativeNamesGetAPath) {
  struct Case {
    // A std::string, because a C string would end at the NUL in "a\0b" and test plain "a" instead.
    std::string name;
    const char* path;  // null: skipped
  };
  // Both slashes separate parts, and empty or "." parts are dropped. A ".." part is refused even
  // where the result would stay inside, as in "Data\..\x", but dots within a longer name are fine.
  const Case cases[] = {
      {"Wow.exe", "Wow.exe"},
      {"Data/enUS/realmlist.wtf", "Data/enUS/realmlist.wtf"},
      {"Data\\enUS\\realmlist.wtf", "Data/enUS/realmlist.wtf"},
      {"Data/", "Data"},
      {"./Data//x", "Data/x"},
      {"a..b/c..", "a..b/c.."},
      {"../x", nullptr},
      {"Data/../../x", nullptr},
      {"Data\\..\\x", nullptr},
      {"..", nullptr},
      {"/etc/passwd", nullptr},
      {"\\Windows\\x", nullptr},
      {"\\\\server\\share\\x", nullptr},
      {"C:\\x", nullptr},
      {"c:x", nullptr},
      {std::string("a\0b", 3), nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto path = entry_relative_path(c.name);
    if (c.path) {
      ASSERT_TRUE(path.has_value()) << c.name;
      EXPECT_EQ(path->generic_string(), c.path) << c.name;
    } else {
      // The message is built only when the check fails, so `path` is dereferenced only when it
      // holds a value.
      EXPECT_FALSE(path.has_value()) << c.name << " -> " << path->generic_string();
    }
  }
}

// The rule every archive entry, repaired file and patch file goes through.
TEST(GameFolderConfinement, FollowsEveryLinkOnTheWayAndTrustsOnlyLinksTheGameFolderHoldsDirectly) {
  testing::TempFolder dir;
  const auto game = dir.path() / "game";
  std::filesystem::create_directories(game / "Other");
  std::filesystem::create_directories(dir.path() / "outside");
  std::filesystem::create_directory_symlink(game / "Other", game / "Inner");
  std::filesystem::create_directory_symlink(dir.path() / "outside", game / "Out");
  // A relative target counts from the folder that holds the link, so this leads to
  // `outside/new.txt`, a file that does not exist.
  std::filesystem::create_symlink("../../outside/new.txt", game / "Other" / "dangling.txt");
  std::filesystem::create_symlink("../Other/x", game / "Other" / "relative-inside");
  std::filesystem::create_directory_symlink(dir.path() / "outside", game / "Other" / "away");

  EXPECT_TRUE(is_inside_game_folder(game, game / "Data" / "new.txt"));
  EXPECT_TRUE(is_inside_game_folder(game, game / "Inner" / "x.txt"));
  EXPECT_TRUE(is_inside_game_folder(game, game / "Other" / "relative-inside"));
  // A folder the player linked into the game folder (Data on another disk) holds game files.
  EXPECT_TRUE(is_inside_game_folder(game, game / "Out" / "x.txt"));
  EXPECT_TRUE(is_inside_game_folder(game, game / "Out" / "deeper" / "x.txt"));
  // The link itself is refused although paths beneath it are accepted.
  EXPECT_FALSE(is_inside_game_folder(game, game / "Out"));
  // A link further down, or a file link, that leads out is never followed.
  EXPECT_FALSE(is_inside_game_folder(game, game / "Other" / "away" / "x.txt"));
  // Two links in a row: `Inner` leads to `Other`, still inside, and only the file link found there
  // leads out.
  EXPECT_FALSE(is_inside_game_folder(game, game / "Inner" / "dangling.txt"));
}

}  // namespace
}  // namespace frostmarch
