// The archive digest that follows a download on its own thread.
#include <gtest/gtest.h>

#include "client_install/archive_digest.hpp"
#include "core/sha256.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"

namespace frostmarch {
namespace {

using testing::patterned_bytes;
using testing::TempFolder;
using testing::write_file;

// Hashes the string in one pass: the reference that digests built up in steps must equal.
std::string sha256_hex(const std::string& bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish_hex();
}

TEST(ArchiveDigest, HashesTheFinalPrefixAsItGrowsAndStartsOverWhenTheFileDoes) {
  TempFolder dir;
  const auto path = dir.path() / "client.zip";
  const std::string first = patterned_bytes(3'000'000, 1);
  const std::string second = patterned_bytes(2'500'000, 2);
  {
    write_file(path, first);
    ArchiveDigest digest(path);
    // Announced in two steps, 1,000,000 and then 3,000,000 bytes; where the steps fall must not
    // show in the result.
    digest.advance(1'000'000);
    digest.advance(first.size());
    EXPECT_EQ(digest.finish(first.size()), sha256_hex(first));
  }
  {
    ArchiveDigest digest(path);
    digest.advance(first.size());
    write_file(path, second);  // the server sent the whole object again
    // The announced length drops from 3,000,000 to 65,536, below what was already announced, so
    // the hash state built from the old bytes must be dropped.
    digest.advance(65536);
    digest.advance(second.size());
    EXPECT_EQ(digest.finish(second.size()), sha256_hex(second));
  }
  {
    ArchiveDigest digest(path);
    // The file holds 2,500,000 bytes by now, but only 100 are announced, so finishing at the full
    // size yields no digest.
    digest.advance(100);
    EXPECT_EQ(digest.finish(second.size()), std::nullopt) << "bytes never announced are never final";
  }
  {
    ArchiveDigest digest(dir.path() / "missing.zip");
    // Announcing bytes of an absent file is tolerated; the failure shows in finish.
    digest.advance(100);
    EXPECT_EQ(digest.finish(100), std::nullopt);
  }
}

}  // namespace
}  // namespace frostmarch
