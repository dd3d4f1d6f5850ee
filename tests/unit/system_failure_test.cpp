#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>

#include "commands/names.hpp"
#include "core/files.hpp"
#include "core/system_failure.hpp"

namespace frostmarch {
namespace {

// The kind comes from the system's code, the text is the system's own: the page tells a full disk
// and a refused write apart by the kind, never by these words.
TEST(SystemFailure, TheCodeDecidesTheKindAndTheSystemWordsTheText) {
  struct Case {
    int code;
    ErrorKind kind;
  };
  const Case cases[] = {
      {ENOSPC, ErrorKind::DiskFull},
#ifdef EDQUOT
      {EDQUOT, ErrorKind::DiskFull},
#endif
      {EACCES, ErrorKind::NoPermission}, {EPERM, ErrorKind::NoPermission},  {EROFS, ErrorKind::NoPermission},
      // A file that is not there is not a server's 404, nor a disk that is full.
      {ENOENT, ErrorKind::Failed},       {EBADF, ErrorKind::Failed},        {EIO, ErrorKind::Failed},
      {EISDIR, ErrorKind::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.code));
    const Error error = errno_failure(c.code);
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.message, std::strerror(c.code));
#ifndef _WIN32
    // Here the system's own codes are errno's (Windows has codes of its own).
    EXPECT_EQ(system_failure(std::error_code(c.code, std::system_category())).kind, c.kind);
#endif
  }
}

// A FAT32 drive refuses a file over 4 GB with room to spare: the player is sent to another drive,
// never told to free space.
TEST(SystemFailure, AFileTooLargeForTheFileSystemIsNotAFullDisk) {
  const Error error = errno_failure(EFBIG);
  EXPECT_EQ(error.kind, ErrorKind::Failed);
  EXPECT_TRUE(error.message.starts_with(std::strerror(EFBIG))) << error.message;
  EXPECT_NE(error.message.find("NTFS"), std::string::npos) << error.message;
}

TEST(SystemFailure, FailuresOfRealFilesCarryTheirKind) {
  const auto missing = read_whole_file(std::filesystem::temp_directory_path() / "frostmarch-no-such-file");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error_kind(), ErrorKind::Failed);
#ifndef _WIN32
  const auto full = write_whole_file("/dev/full", std::string(64 * 1024, 'x'));
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "No space left on device");
  EXPECT_EQ(full.error_kind(), ErrorKind::DiskFull);
#endif
}

TEST(SystemFailure, APathIsPutInFrontAndTheKindKept) {
  const Error error = about_path("/games/wow/Data/patch-4.MPQ", errno_failure(ENOSPC));
  EXPECT_EQ(error.message, "/games/wow/Data/patch-4.MPQ: No space left on device");
  EXPECT_EQ(error.kind, ErrorKind::DiskFull);
  EXPECT_EQ(error.place, "/games/wow/Data/patch-4.MPQ");
  // The file nearest the cause stays the place when a folder is named around it.
  EXPECT_EQ(about_path("/games/wow", error).place, "/games/wow/Data/patch-4.MPQ");
}

// Every kind has its own name for the page.
TEST(ErrorKindNames, EveryKindHasItsOwnName) {
  std::set<std::string_view> seen;
  for (int k = 0; k <= static_cast<int>(ErrorKind::BadSignature); ++k) {
    EXPECT_TRUE(seen.insert(names::error_kind_name(static_cast<ErrorKind>(k))).second) << k;
  }
}

}  // namespace
}  // namespace frostmarch
