/*
 * Checks that a launcher's identity can be written into a program as a text mark and found again
 * by reading the file. The tests build the mark from a known identity, bury it in other bytes,
 * write these to a temporary file and compare what the reader returns. They also cover files in
 * which no complete mark exists.
 */
#include "selfupdate/release_identity.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::TempFolder;
using testing::write_file;

const ReleaseIdentity kIdentity{"net.example.app", "2.4.1", "k7stc+tOInd6VBhRqwm9kgYqNWA2j0aF60tIbIfFgeY="};

// The mark is both a build setting and something composed at run time; if the two differed, this
// build's program would not carry the text that its own identity yields.
TEST(ReleaseIdentity, ThisBuildCarriesItsOwnSettings) {
  const ReleaseIdentity& own = this_build_release_identity();
  EXPECT_EQ(own.app_id, build::kAppId);
  EXPECT_EQ(own.version, build::kLauncherVersion);
  EXPECT_EQ(own.update_public_key, build::kUpdatePublicKey);
  EXPECT_EQ(release_identity_mark(own), build::kReleaseIdentityMark);
}

TEST(ReleaseIdentity, IsFoundAnywhereInAProgramFile) {
  const std::string mark = release_identity_mark(kIdentity);
  // The first line with its line feed; the + 1 keeps the line feed in.
  const std::string prefix = mark.substr(0, mark.find('\n') + 1);
  // The boundary cases rest on this being the reader's block size, 1 MiB. With kBlock - 20 bytes
  // ahead of it, the mark has 20 bytes in the first block and the rest in the next.
  constexpr std::size_t kBlock = 1 << 20;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The last two rows put a false start before the real mark: the search has to go on after a
  // prefix that no complete identity follows.
  const std::vector<Case> cases{
      {"at the start", mark + std::string(100, '\0')},
      {"across the first read block's end", std::string(kBlock - 20, 'x') + mark + "\0tail"},
      {"prefix ends exactly at a block's end", std::string(kBlock - prefix.size(), 'x') + mark},
      {"after a bare prefix, as the reader's own text", prefix + std::string(1, '\0') + "junk" + mark},
      {"after a prefix whose lines are cut off", prefix + "app=x\nversion=1\0" + mark},
  };
  const TempFolder tmp;
  for (const auto& c : cases) {
    write_file(tmp / "program", c.bytes);
    auto found = read_release_identity(tmp / "program");
    ASSERT_TRUE(found) << c.name << ": " << found.error();
    EXPECT_EQ(found->version, kIdentity.version) << c.name;
    EXPECT_EQ(found->update_public_key, kIdentity.update_public_key) << c.name;
    EXPECT_EQ(found->app_id, kIdentity.app_id) << c.name;
  }
  // An empty file, three blocks without a prefix, and a prefix followed by the app line alone must
  // all end in the same refusal, not in a half-filled identity.
  for (const std::string& bytes : {std::string(), std::string(3 * kBlock, 'x'), prefix + "app=only\n"}) {
    write_file(tmp / "program", bytes);
    auto missing = read_release_identity(tmp / "program");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("no launcher identity found"), std::string::npos) << missing.error();
  }
}

}  // namespace
}  // namespace frostmarch
