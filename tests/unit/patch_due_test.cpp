// Which listed patch files are due, by what the list states of them and what lies in the game folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "patches/digest_memo.hpp"
#include "patches/patch_plan.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"

namespace frostmarch {
namespace {

using testing::sha256_of;

TEST(PatchDue, ByTheListedSizeAndDigestWhenTheListStatesThem) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> size;   // listed
    std::optional<std::string> sha256;   // listed
    std::optional<std::string> local;    // the file in the game folder; none: no file
    bool fetched_before;                 // manifest.json names the file
    PatchFileState expected;
    bool read;                           // the file's bytes were read for its digest
  };
  const std::string old_bytes = "old patch";
  const std::string new_bytes = "new patch";  // the same size
  const Case cases[] = {
      {"no members, any non-empty file", std::nullopt, std::nullopt, old_bytes, false, PatchFileState::Installed, false},
      {"same size and digest", 9, sha256_of(old_bytes), old_bytes, false, PatchFileState::Installed, true},
      {"same digest, no size", std::nullopt, sha256_of(old_bytes), old_bytes, true, PatchFileState::Installed, true},
      {"same size, no digest", 9, std::nullopt, old_bytes, false, PatchFileState::Installed, false},
      {"size differs", 10, std::nullopt, old_bytes, true, PatchFileState::Missing, false},
      {"size differs, digest not needed", 10, sha256_of(old_bytes), old_bytes, true, PatchFileState::Missing, false},
      {"digest differs, same size", 9, sha256_of(new_bytes), old_bytes, true, PatchFileState::Missing, true},
      {"digest differs, no size", std::nullopt, sha256_of(new_bytes), old_bytes, true, PatchFileState::Missing, true},
      {"no file", 9, sha256_of(old_bytes), std::nullopt, false, PatchFileState::Missing, false},
      {"empty file, no members", std::nullopt, std::nullopt, "", false, PatchFileState::Missing, false},
      {"empty file, listed empty", 0, sha256_of(""), "", false, PatchFileState::Missing, false},
      {"empty file fetched empty", std::nullopt, std::nullopt, "", true, PatchFileState::Installed, false},
      {"empty file fetched, listed empty", 0, sha256_of(""), "", true, PatchFileState::Installed, true},
      {"empty file fetched, listed with bytes", 9, std::nullopt, "", true, PatchFileState::Missing, false},
  };
  for (const Case& c : cases) {
    testing::TempFolder game;
    if (c.local) testing::write_file(game / "Data" / "patch-4.MPQ", *c.local);
    VersionEntry release{"4", {{"client/patch-4.MPQ", std::nullopt, c.size, c.sha256}}};
    Manifest manifest;
    if (c.fetched_before) manifest.files["client/patch-4.MPQ"] = "ok";
    DigestMemo digests = DigestMemo::load(game.path());
    const auto plan = plan_patch_files(game.path(), release, manifest, digests);
    ASSERT_EQ(plan.size(), 1u) << c.what;
    EXPECT_EQ(plan.front().state, c.expected) << c.what;
    // A digest read is remembered, so the memo is written exactly when one was read.
    digests.save();
    EXPECT_EQ(std::filesystem::exists(digest_memo_path(game.path())), c.read) << c.what;
  }
}

}  // namespace
}  // namespace frostmarch
