/*
 * Checks where a patch file is placed, whether it must be downloaded, and whether its path stays
 * in the game folder. Placement joins names without judging them, so a path that climbs out is a
 * valid result there. The confinement check is what refuses it, after resolving dots and the links
 * that exist on disk. The placement test needs no files, while the others build real folders and
 * links.
 */
#include "patches/destination.hpp"
#include "platform/folder_confinement.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

// A missing dest and an empty one differ: without a dest the place is derived from the name, while
// an empty dest gives the game folder itself, written as no components.
struct DestinationCase {
  std::string name;
  std::optional<std::string> dest;
  std::vector<std::string> expected;  // components below the game folder
};

TEST(PatchDestination, ResolvesNamesAndDestsWithEitherSeparator) {
  // With a dest the name plays no part, and leading separators of either kind are dropped, so the
  // result stays relative to the game folder. Without one the file goes below Data:
  // client/Data/Locale-enUS.MPQ becomes Data/enUS/Locale-enUS.MPQ. The last row keeps its ".."
  // because resolving does not confine.
  const DestinationCase cases[] = {
      {"x", "//Data/enUS/patch-enUS-4.MPQ", {"Data", "enUS", "patch-enUS-4.MPQ"}},
      {"x", "\\Data\\x.MPQ", {"Data", "x.MPQ"}},
      {"x", "/\\Data/sub\\x.MPQ", {"Data", "sub", "x.MPQ"}},
      {"x", "", {}},
      {"client/Data/Locale-enUS.MPQ", std::nullopt, {"Data", "enUS", "Locale-enUS.MPQ"}},
      {"client/LOCALE-ENUS/a.MPQ", std::nullopt, {"Data", "enUS", "a.MPQ"}},
      {"client/enGB/patch-enGB-4.MPQ", std::nullopt, {"Data", "enGB", "patch-enGB-4.MPQ"}},
      {"Data/enGB/patch-enGB-4.MPQ", std::nullopt, {"Data", "enGB", "patch-enGB-4.MPQ"}},
      {"enGB.MPQ", std::nullopt, {"Data", "enUS", "enGB.MPQ"}},
      {"client/whatever/x-enUS.MPQ", std::nullopt, {"Data", "whatever", "x-enUS.MPQ"}},
      {"client/ENGB/x.MPQ", std::nullopt, {"Data", "x.MPQ"}},  // the locale test is case-sensitive
      {"client/patch-4.MPQ", std::nullopt, {"Data", "patch-4.MPQ"}},
      {"client\\sub\\patch-5.MPQ", std::nullopt, {"Data", "patch-5.MPQ"}},
      {"client/patch-6.MPQ/", std::nullopt, {"Data", "patch-6.MPQ"}},
      {"x", "../outside.MPQ", {"..", "outside.MPQ"}},
  };
  const std::filesystem::path game = "/games/frostmarch";
  for (const auto& c : cases) {
    // Paths compare component by component, so joining the parts one at a time makes the
    // expectation independent of the platform's separator.
    std::filesystem::path expected = game;
    for (const auto& component : c.expected) expected /= component;
    EXPECT_EQ(resolve_patch_destination(game, c.name, c.dest), expected) << c.name << " " << c.dest.value_or("(none)");
  }
}

TEST(PatchDestination, EmptyOrMissingFilesNeedDownloading) {
  testing::TempFolder dir;
  // Opening and closing the stream without writing leaves a file of zero bytes.
  std::ofstream(dir.path() / "empty").close();
  std::ofstream(dir.path() / "one-byte") << "x";
  EXPECT_TRUE(needs_download(dir.path() / "missing"));
  EXPECT_TRUE(needs_download(dir.path() / "empty"));
  EXPECT_FALSE(needs_download(dir.path() / "one-byte"));
}

TEST(PatchDestination, ConfinementResolvesDotsAndExistingLinks) {
  testing::TempFolder dir;
  const auto game = dir.path() / "game";
  std::filesystem::create_directories(game / "Data");
  std::filesystem::create_directories(dir.path() / "elsewhere");
  // The link's target lies beside the game folder, so anything reached through it is outside,
  // although its path begins with the game folder.
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere", game / "Data" / "linked");
  std::ofstream(dir.path() / "elsewhere" / "target.MPQ") << "x";
  std::filesystem::create_symlink(dir.path() / "elsewhere" / "target.MPQ", game / "Data" / "file-link.MPQ");

  EXPECT_TRUE(is_inside_game_folder(game, game / "Data" / "x.MPQ"));
  EXPECT_TRUE(is_inside_game_folder(game, game / "Data" / "new" / ".." / "x.MPQ"));
  // Followed through the link, ".." leads to the temporary folder and then back into game. Read by
  // names alone, the path is game/Data/game/x.MPQ. Both readings are inside.
  EXPECT_TRUE(is_inside_game_folder(game, game / "Data" / "linked" / ".." / "game" / "x.MPQ"));
  EXPECT_FALSE(is_inside_game_folder(game, game / ".." / "outside.MPQ"));
  // The path ends in game2, a sibling whose name starts with the game folder's name, which a
  // comparison of plain text would let through.
  EXPECT_FALSE(is_inside_game_folder(game, game / "Data" / ".." / ".." / "game2" / "x"));
  EXPECT_FALSE(is_inside_game_folder(game, game));
  EXPECT_FALSE(is_inside_game_folder(game, game / "Data" / "linked" / "x.MPQ"));
  // The link is the last component here, so the file itself must be resolved and not just its
  // parent folder.
  EXPECT_FALSE(is_inside_game_folder(game, game / "Data" / "file-link.MPQ"));
}

TEST(PatchDestination, ConfinementAcceptsAFolderLinkedDirectlyIntoTheGameFolderButNothingEscapingIt) {
  testing::TempFolder dir;
  const auto game = dir.path() / "game";
  std::filesystem::create_directories(game);
  std::filesystem::create_directories(dir.path() / "disk" / "Data" / "enUS");
  std::filesystem::create_directories(dir.path() / "secret");
  // This is the case of a player who keeps Data on another disk: a link that is a direct child of
  // the game folder counts as part of it.
  std::filesystem::create_directory_symlink(dir.path() / "disk" / "Data", game / "Data");
  std::filesystem::create_directory_symlink(dir.path() / "secret", dir.path() / "disk" / "Data" / "away");

  EXPECT_TRUE(is_inside_game_folder(game, game / "Data" / "patch-4.MPQ"));
  EXPECT_TRUE(is_inside_game_folder(game, game / "Data" / "enUS" / "patch-enUS-4.MPQ"));
  // The folder does not exist yet, so the check must cope with a path that can be resolved only in
  // part.
  EXPECT_TRUE(is_inside_game_folder(game, game / "Data" / "new-folder" / "x.MPQ"));
  EXPECT_FALSE(is_inside_game_folder(game, game / "Data" / ".." / ".." / "secret" / "x.MPQ"));  // climbs lexically
  EXPECT_FALSE(is_inside_game_folder(game, game / "Data" / "away" / "x.MPQ"));  // a link below the linked folder
  EXPECT_FALSE(is_inside_game_folder(game, game / "Data"));                    // the link itself
}

}  // namespace
}  // namespace frostmarch
