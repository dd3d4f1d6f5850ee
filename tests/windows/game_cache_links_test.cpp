// Clearing the game's cache on Windows, whose C++ library takes a link to a folder for the folder
// itself: the links below are made by the host (Wine shows them as reparse points, as Windows shows
// a junction), and what they lead to must stay.
#include <windows.h>

#include <gtest/gtest.h>

#include "game/game_cache.hpp"

namespace frostmarch {
namespace {

// linked/Cache/WDB -> outside; holding/Cache/WDB holds enUS/creaturecache.wdb and elsewhere -> outside.
const std::filesystem::path kFolders = FROSTMARCH_LINKED_CACHES;

// Wine (8) opens a host link's destination even when asked for the reparse point itself, so there
// the link cannot be removed and clearing fails; Windows removes the link.
bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(WindowsGameCache, ALinkAtOrInsideTheCacheIsRemovedAsALinkNeverFollowed) {
  for (const char* game : {"linked", "holding"}) {
    SCOPED_TRACE(game);
    const auto cleared = clear_game_cache(kFolders / game);
    std::error_code ignored;
    const bool cache_left = std::filesystem::exists(std::filesystem::symlink_status(game_cache_folder(kFolders / game), ignored));
    if (under_wine()) {
      EXPECT_FALSE(cleared.ok());
    } else {
      ASSERT_TRUE(cleared.ok()) << cleared.error();
      EXPECT_EQ(*cleared, CacheClearing::Cleared);
      EXPECT_FALSE(cache_left);
    }
  }
  EXPECT_TRUE(std::filesystem::exists(kFolders / "outside" / "keep.txt"));
}

}  // namespace
}  // namespace frostmarch
