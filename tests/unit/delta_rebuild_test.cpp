// Rebuilding a file from a zstd patch-from delta against the file it was made from, on the
// system's own file mappings.
#include <gtest/gtest.h>

#include "patches/delta_rebuild.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "support/zstd_delta.hpp"

namespace frostmarch {
namespace {

using testing::make_zstd_delta;
using testing::patterned_bytes;
using testing::read_file;
using testing::sha256_of;
using testing::write_file;

// Larger than what the rebuild writes back at a time, with blocks rewritten and others inserted.
std::string changed(std::string bytes) {
  // The offset is fixed, so `bytes` must hold at least 3 MiB or `replace` throws. As many bytes go
  // in as come out, so the length does not change here.
  bytes.replace(3 * 1024 * 1024, 4096, patterned_bytes(4096, 5));
  // For the 10 MiB input this puts 307200 bytes in at offset 5242880, which moves everything
  // behind them and makes a file of 10792960 bytes.
  bytes.insert(bytes.size() / 2, patterned_bytes(300 * 1024, 6));
  return bytes;
}

TEST(DeltaRebuild, MakesTheNewFileOrFailsAsDamaged) {
  const std::string before = patterned_bytes(10 * 1024 * 1024, 1);
  const std::string after = changed(before);
  const std::string delta = make_zstd_delta(before, after);
  struct Case {
    const char* what;
    // Written to disk as the file in place, which need not be the one the delta was made from.
    std::string reference;
    std::string delta;
    std::uint64_t size;
    std::string made;     // the file rebuilt; unused when `failure` is set
    std::string failure;  // the start of the failure's text
  };
  // An empty `failure` selects the success checks, so "to an empty file" still has to give zero
  // bytes and their digest, although its `made` is empty too.
  const std::vector<Case> cases{
      {"a changed large file", before, delta, after.size(), after, ""},
      {"from an empty file", "", make_zstd_delta("", "new content"), 11, "new content", ""},
      {"to an empty file", "old content", make_zstd_delta("old content", ""), 0, "", ""},
      {"a frame that states another size", before, delta, after.size() - 1, "",
       "the delta makes a file of " + std::to_string(after.size()) + " bytes, not the " +
           std::to_string(after.size() - 1) + " listed"},
      {"a cut frame", before, delta.substr(0, delta.size() - 10), after.size(), "",
       "the delta ends before the file it makes is complete"},
      {"two frames", before, delta + delta, after.size(), "", "the delta holds more than one zstd frame"},
      {"no zstd frame", before, "not a zstd frame at all", after.size(), "", "the delta does not start with a zstd frame"},
      {"another reference", changed(before), delta, after.size(), "", "the delta does not apply to the file in place: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    write_file(folder / "patch.MPQ", c.reference);
    write_file(folder / "patch.MPQ.delta", c.delta);
    const auto output = folder / "patch.MPQ.rebuilt";
    const auto digest = rebuild_from_delta(folder / "patch.MPQ", folder / "patch.MPQ.delta", output, c.size);
    if (!c.failure.empty()) {
      ASSERT_FALSE(digest);
      // Only the start is compared, because the "another reference" text goes on after its colon
      // with a detail this test leaves open.
      EXPECT_EQ(digest.error().substr(0, c.failure.size()), c.failure) << digest.error();
      EXPECT_EQ(digest.error_kind(), ErrorKind::Damaged);
      continue;
    }
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(*digest, sha256_of(c.made));
    // Comparing inside EXPECT_TRUE keeps a failure from printing two files of ten megabytes, as
    // EXPECT_EQ would.
    EXPECT_TRUE(read_file(output) == c.made);
    // The rebuild writes to a path of its own, so the file in place must still hold its old bytes
    // afterwards.
    EXPECT_TRUE(read_file(folder / "patch.MPQ") == c.reference);
  }
}

TEST(DeltaRebuild, ASetStopEndsItAsAPause) {
  testing::TempFolder folder;
  write_file(folder / "patch.MPQ", "old content");
  write_file(folder / "patch.MPQ.delta", make_zstd_delta("old content", "new content"));
  // The stop is set before the call, so the result does not depend on timing. The size 11 matches
  // "new content", which leaves the stop as the reason for the failure.
  const auto stop = std::make_shared<std::atomic<bool>>(true);
  const auto digest = rebuild_from_delta(folder / "patch.MPQ", folder / "patch.MPQ.delta", folder / "out", 11, stop);
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error_kind(), ErrorKind::Paused);
}

}  // namespace
}  // namespace frostmarch
