// The remembered digests of patch files: used while a file keeps its size and time, passed over
// when they change or the memo cannot be used.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/files.hpp"
#include "patches/digest_memo.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"

namespace frostmarch {
namespace {

using nlohmann::json;
using testing::read_file;
using testing::sha256_of;
using testing::write_file;

// A file's content changed in place without a trace in its size or time: only a memo that was
// used, not the file's bytes, still gives the old digest.
void rewrite_keeping_size_and_time(const std::filesystem::path& file, const std::string& bytes) {
  const auto modified = std::filesystem::last_write_time(file);
  write_file(file, bytes);
  std::filesystem::last_write_time(file, modified);
}

TEST(DigestMemo, ADigestIsReadOnceAndUsedWhileTheFileKeepsItsSizeAndTime) {
  testing::TempFolder game;
  const auto file = game / "Data" / "patch-4.MPQ";
  write_file(file, "first");
  DigestMemo first_start = DigestMemo::load(game.path());
  EXPECT_EQ(first_start.sha256_of(file), sha256_of("first"));
  first_start.save();

  rewrite_keeping_size_and_time(file, "other");
  EXPECT_EQ(DigestMemo::load(game.path()).sha256_of(file), sha256_of("first"));
  // A check asked to look at the bytes reads them, and what it saves is what later starts use.
  DigestMemo thorough = DigestMemo::read_anew(game.path());
  EXPECT_EQ(thorough.sha256_of(file), sha256_of("other"));
  // Asked again in the same run (the plan, then the choice of a delta), it is not read again.
  rewrite_keeping_size_and_time(file, "again");
  EXPECT_EQ(thorough.sha256_of(file), sha256_of("other"));
  rewrite_keeping_size_and_time(file, "other");
  thorough.save();
  EXPECT_EQ(DigestMemo::load(game.path()).sha256_of(file), sha256_of("other"));

  // A newer time (or another size) reads the file again.
  rewrite_keeping_size_and_time(file, "third");
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
  EXPECT_EQ(DigestMemo::load(game.path()).sha256_of(file), sha256_of("third"));
  write_file(file, "fourth");
  EXPECT_EQ(DigestMemo::load(game.path()).sha256_of(file), sha256_of("fourth"));
  EXPECT_EQ(DigestMemo::load(game.path()).sha256_of(game / "Data" / "missing.MPQ"), std::nullopt);
}

TEST(DigestMemo, ADigestRememberedOnReceiptIsUsedWithoutReadingAndNothingReadWritesNothing) {
  testing::TempFolder game;
  const auto file = game / "Data" / "patch-4.MPQ";
  write_file(file, "received");
  DigestMemo untouched = DigestMemo::load(game.path());
  untouched.save();
  EXPECT_FALSE(std::filesystem::exists(digest_memo_path(game.path())));

  DigestMemo install = DigestMemo::load(game.path());
  install.remember(file, sha256_of("as it was received"));
  install.save();
  EXPECT_EQ(DigestMemo::load(game.path()).sha256_of(file), sha256_of("as it was received"));
}

TEST(DigestMemo, AMemoThatCannotBeUsedIsPassedOverAndRebuilt) {
  testing::TempFolder game;
  const auto file = game / "Data" / "patch.MPQ";
  write_file(file, "the bytes");
  const auto key = utf8_text(std::filesystem::path("Data") / "patch.MPQ");
  const json entry = {{"size", 9},
                      {"modified", std::filesystem::last_write_time(file).time_since_epoch().count()},
                      {"sha256", sha256_of("remembered")}};
  const json usable = {{"format", 1}, {"files", {{key, entry}}}};
  const auto changed = [&](const std::function<void(json&)>& change) {
    json memo = usable;
    change(memo);
    return memo.dump();
  };
  struct Case {
    const char* what;
    std::string text;
    bool used;
  };
  const Case cases[] = {
      {"the usable memo", usable.dump(), true},
      {"not JSON", "\xff\xfe not json", false},
      {"another format", changed([](json& m) { m["format"] = 2; }), false},
      {"a format given as text", changed([](json& m) { m["format"] = "1"; }), false},
      {"no format", changed([](json& m) { m.erase("format"); }), false},
      {"trailing text", usable.dump() + " x", false},
      {"a digest that is not lower-case hexadecimal",
       changed([&](json& m) { m["files"][key]["sha256"] = "ABC"; }), false},
      {"a size given as text", changed([&](json& m) { m["files"][key]["size"] = "9"; }), false},
      {"more than a megabyte", changed([](json& m) { m["padding"] = std::string(1024 * 1024, ' '); }), false},
  };
  for (const Case& c : cases) {
    write_file(digest_memo_path(game.path()), c.text);
    DigestMemo memo = DigestMemo::load(game.path());
    EXPECT_EQ(memo.sha256_of(file), sha256_of(c.used ? "remembered" : "the bytes")) << c.what;
    memo.save();
    if (c.used) continue;
    const json rebuilt = json::parse(read_file(digest_memo_path(game.path())));
    EXPECT_EQ(rebuilt["format"], 1) << c.what;
    EXPECT_EQ(rebuilt["files"][key]["sha256"], sha256_of("the bytes")) << c.what;
  }
}

}  // namespace
}  // namespace frostmarch
