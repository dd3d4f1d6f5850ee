// "Clear game cache" on real folders: Cache/WDB goes with all it holds, a link there or inside it goes
// as a link (what it leads to stays), the launcher's own Cache/WL stays, and a folder another writer
// holds is left as it is with the busy text every game-folder writer gives.
#include "game/game_cache.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "commands/folder_writer.hpp"
#include "support/call_command.hpp"
#include "support/fake_platform.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using namespace frostmarch::testing;
namespace fs = std::filesystem;

struct CacheCase {
  const char* label;
  // Lays out the game folder; `outside` is a folder beside it that links may lead to.
  std::function<void(const fs::path& game, const fs::path& outside)> prepare;
  bool hold_folder;                // another writer holds the game folder meanwhile
  Result<nlohmann::json> expected;
  bool cache_left;                 // Cache/WDB is still there afterwards
};

const fs::path kWdb = fs::path("Cache") / "WDB";

const CacheCase kCases[] = {
    {"no cache folder", [](const fs::path&, const fs::path&) {}, false, nlohmann::json{{"cleared", false}}, false},
    {"a folder",
     [](const fs::path& game, const fs::path&) {
       write_file(game / kWdb / "enUS" / "creaturecache.wdb", "WDB");
       write_file(game / kWdb / "enUS" / "itemcache.wdb", "WDB");
     },
     false, nlohmann::json{{"cleared", true}}, false},
    {"a link in its place",
     [](const fs::path& game, const fs::path& outside) {
       fs::create_directories(game / "Cache");
       fs::create_directory_symlink(outside, game / kWdb);
     },
     false, nlohmann::json{{"cleared", true}}, false},
    {"a folder holding a link",
     [](const fs::path& game, const fs::path& outside) {
       write_file(game / kWdb / "enUS" / "creaturecache.wdb", "WDB");
       fs::create_directory_symlink(outside, game / kWdb / "elsewhere");
     },
     false, nlohmann::json{{"cleared", true}}, false},
    {"a folder another writer holds",
     [](const fs::path& game, const fs::path&) { write_file(game / kWdb / "enUS" / "creaturecache.wdb", "WDB"); },
     true, make_error(std::string(kGameBeingUpdated), ErrorKind::Busy), true},
};

TEST(GameCache, ClearsTheGamesCacheOnlyAndNeverFollowsALink) {
  for (const CacheCase& row : kCases) {
    SCOPED_TRACE(row.label);
    TempFolder folder;
    const fs::path game = folder / "game";
    const fs::path outside = folder / "outside";
    write_file(outside / "keep.txt", "not the game's cache");
    write_file(game / "Cache" / "WL" / "client.zip", "the launcher's download");
    row.prepare(game, outside);

    FakePlatform platform;
    platform.exe_path = game / "wow-frostmarch-launcher";
    auto state = std::make_shared<AppState>();
    Workers workers{platform, state};
    const CommandContext context{platform, std::make_shared<RecordingEventSink>(), state, workers};
    std::optional<FolderLock> other_writer;
    if (row.hold_folder) {
      auto taken = take_game_folder(game, kGameBeingUpdated);
      ASSERT_TRUE(taken);
      other_writer.emplace(std::move(taken).value());
    }

    const auto reply = call_command(game_cache_commands(), "clear_game_cache", context);
    ASSERT_EQ(reply.ok(), row.expected.ok());
    if (reply) {
      EXPECT_EQ(*reply, *row.expected);
    } else {
      EXPECT_EQ(reply.error(), row.expected.error());
      EXPECT_EQ(reply.error_kind(), row.expected.error_kind());
    }
    std::error_code ignored;
    EXPECT_EQ(fs::exists(fs::symlink_status(game / kWdb, ignored)), row.cache_left);
    EXPECT_EQ(read_file(game / "Cache" / "WL" / "client.zip"), "the launcher's download");
    EXPECT_EQ(read_file(outside / "keep.txt"), "not the game's cache");
  }
}

}  // namespace
}  // namespace frostmarch
