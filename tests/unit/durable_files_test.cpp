#include "platform/durable_files.hpp"

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

// Runs on both systems (fsync here, FlushFileBuffers under Windows), where every install relies on it.
TEST(DurableFiles, AFileAndItsFolderAreFlushedAndAMissingFileIsAnError) {
  testing::TempFolder folder;
  testing::write_file(folder / "patch-4.MPQ", "patch bytes");

  const Status file = flush_file(folder / "patch-4.MPQ");
  EXPECT_TRUE(file) << file.error();
  const Status entries = flush_folder(folder.path());
  EXPECT_TRUE(entries) << entries.error();

  const Status missing = flush_file(folder / "missing.MPQ");
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
}

}  // namespace
}  // namespace frostmarch
