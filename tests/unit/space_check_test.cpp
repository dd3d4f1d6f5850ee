// Room for the client on the game folder's drive: the archive's missing bytes plus the unpacked
// files, and a refusal that names the sizes only when the drive is surely too small.
#include <gtest/gtest.h>

#include "client_install/space_check.hpp"
#include "support/fake_platform.hpp"

namespace frostmarch {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(SpaceCheck, NeedsTheMissingBytesAndTheUnpackedFiles) {
  EXPECT_EQ(bytes_needed_for_install(700 * kMiB, 0), 1400 * kMiB);
  EXPECT_EQ(bytes_needed_for_install(700 * kMiB, 300 * kMiB), 1100 * kMiB);
  EXPECT_EQ(bytes_needed_for_install(700 * kMiB, 900 * kMiB), 700 * kMiB);  // more on disk than expected
}

TEST(SpaceCheck, RefusesOnlyWhenTheDriveIsKnownToBeTooSmall) {
  struct Case {
    Result<std::uint64_t> free;
    std::optional<std::uint64_t> archive;
    std::uint64_t on_disk;
    bool refused;
  };
  const Case cases[] = {
      {1400 * kMiB, 700 * kMiB, 0, false},                 // exactly enough
      {1400 * kMiB - 1, 700 * kMiB, 0, true},              // one byte short
      {1100 * kMiB, 700 * kMiB, 300 * kMiB, false},        // a partial download needs less
      {1, std::nullopt, 0, false},                         // unknown archive size
      {make_error("No such device"), 700 * kMiB, 0, false},  // unknown free space
  };
  for (const auto& c : cases) {
    testing::FakePlatform platform;
    platform.free_bytes = c.free;
    const auto status = check_space_for_install(platform, "/games/Frostmarch", c.archive, c.on_disk);
    EXPECT_EQ(!status, c.refused);
  }
}

TEST(SpaceCheck, TheRefusalNamesTheFolderTheSizesAndWhatToDo) {
  testing::FakePlatform platform;
  platform.free_bytes = 512 * kMiB;
  const auto status = check_space_for_install(platform, "/games/Frostmarch", 3 * 1024 * kMiB, 0);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(),
            "Not enough free space for the game in /games/Frostmarch: it needs 6.00 GB (the download and the "
            "unpacked files) and 512.0 MB are free. Free some space on that drive, or move the launcher to a "
            "folder on a drive with more room, then try again.");
}

}  // namespace
}  // namespace frostmarch
