/*
 * Takes the lock on a game folder from the same thread, another thread and another folder, and
 * checks when it is refused as busy, when it is free again and when it cannot be made at all.
 */
#include "commands/folder_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

TEST(FolderLock, OneHolderAtATimeEvenInOneProcessAndFreeOnceDropped) {
  testing::TempFolder game;
  // Keeps the lock beyond the block below and lets the test choose when this object is destroyed.
  std::optional<FolderLock> held;
  {
    auto first = take_game_folder(game.path(), "busy");
    ASSERT_TRUE(first) << first.error();
    held.emplace(std::move(first).value());
  }
  EXPECT_TRUE(std::filesystem::exists(game.path() / "Cache" / "WL" / "launcher.lock"));

  // Another thread of this process (a second window's job) is refused at once.
  std::optional<Result<FolderLock>> second;
  // Joined at once, so `second` is set before it is read.
  std::thread([&] { second.emplace(take_game_folder(game.path(), "The game is already being updated.")); }).join();
  ASSERT_FALSE(*second);
  EXPECT_EQ(second->error(), "The game is already being updated.");
  EXPECT_EQ(second->error_kind(), ErrorKind::Busy);

  testing::TempFolder other_game;  // other folders are free meanwhile
  EXPECT_TRUE(take_game_folder(other_game.path(), "busy"));

  FolderLock moved = std::move(*held);
  // Destroying the moved-from object must not release the lock, which now belongs to `moved`.
  held.reset();
  EXPECT_FALSE(take_game_folder(game.path(), "busy"));  // a moved lock is still held
  { FolderLock dropped = std::move(moved); }
  EXPECT_TRUE(take_game_folder(game.path(), "busy"));
}

TEST(FolderLock, AFolderWhereTheLockCannotBeMadeIsAFailureNotBusy) {
  testing::TempFolder game;
  // With a file named `Cache`, the folder `Cache/WL` for the lock file cannot be created.
  testing::write_file(game.path() / "Cache", "a file where a folder should be");
  auto lock = take_game_folder(game.path(), "busy");
  ASSERT_FALSE(lock);
  EXPECT_NE(lock.error_kind(), ErrorKind::Busy);
  EXPECT_FALSE(lock.error().empty());
}

}  // namespace
}  // namespace frostmarch
