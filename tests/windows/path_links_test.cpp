// Links on Windows: the folders below are made by the host (Wine shows a host link as a reparse
// point, as Windows shows a junction), and the confinement of archive entries and patch files
// must see through them.
#include <gtest/gtest.h>

#include "archive/entry_path.hpp"
#include "platform/folder_confinement.hpp"
#include "patches/destination.hpp"
#include "platform/path_links.hpp"

namespace frostmarch {
namespace {

// game/Other, game/Inner -> game/Other, game/Out -> outside.
const std::filesystem::path kFolders = FROSTMARCH_LINKED_FOLDERS;
const std::filesystem::path kGame = kFolders / "game";

TEST(WindowsLinks, AFolderLinkResolvesToWhereItLeads) {
  auto destination = link_destination(kGame / "Inner");
  ASSERT_TRUE(destination.ok()) << destination.error();
  ASSERT_TRUE(destination->has_value());
  EXPECT_EQ(**destination, *resolve_links(kGame / "Other"));
  EXPECT_FALSE(link_destination(kGame / "Other")->has_value());

  EXPECT_EQ(*resolve_links(kGame / "Inner" / "Data" / "new.txt"), *resolve_links(kGame / "Other") / "Data" / "new.txt");
  EXPECT_EQ(*resolve_links(kGame / "Out" / "x.txt"), *resolve_links(kFolders / "outside") / "x.txt");
}

TEST(WindowsLinks, ConfinementFollowsLinksOutOfTheGameFolder) {
  EXPECT_TRUE(is_inside_game_folder(kGame, kGame / "Data" / "new.txt"));
  EXPECT_TRUE(is_inside_game_folder(kGame, kGame / "Inner" / "x.txt"));

  // An entry, a repaired file or a patch may go through a folder linked directly into the game
  // folder (the player's choice), but not through one further down that leads out.
  EXPECT_TRUE(is_inside_game_folder(kGame, kGame / "Out" / "deeper" / "x.txt"));
  EXPECT_TRUE(is_inside_game_folder(kGame, kGame / "Out" / "patch-4.MPQ"));
  EXPECT_FALSE(is_inside_game_folder(kGame, kGame / "Other" / ".." / "Out" / ".." / ".." / "patch-4.MPQ"));
}

}  // namespace
}  // namespace frostmarch
