/*
 * Holds down when an announced version counts as newer than the running one, and how the JSON text
 * that announces it becomes a record. The comparison is tested on plain strings; the record is
 * read through a helper that parses the text first and then picks the fields. The record keeps the
 * version as written, so blanks and a leading "v" are dealt with only in the comparison.
 */
#include "selfupdate/release_check.hpp"

#include <gtest/gtest.h>

namespace frostmarch {
namespace {

// Newer means strictly greater, and positions that are missing count as 0, so "1.0" equals
// "1.0.0". A piece that is not a plain number also counts as 0: "1.0.1-beta" becomes 1, 0, 0 and
// is not newer than 1.0.0.
TEST(IsNewerVersion, ComparesDottedNumbersAgainstTheRunningVersion) {
  const std::pair<std::string, bool> cases[] = {
      {"1.0.1", true},
      {"1.0.0", false},
      {" 1.0.0 ", false},
      {"\t1.0.0\xE3\x80\x80", false},  // Unicode white space (ideographic space) is trimmed too
      {"v1.0.0", false},
      {"vv1.0.0", false},
      {"1.0", false},
      {"1.0.0.0", false},
      {"01.0.0", false},
      {"1.1", true},
      {"2", true},
      {"0.9.9", false},
      {"1.0.0.1", true},
      {"v1.0.1", true},
      {"V1.0.1", false},  // the piece V1 counts as 0
      {"1.0.1-beta", false},
      {"1.0.99999999999", false},  // above 2^32-1 counts as 0
      {"1.0.4294967295", true},
      {"1.0.4294967296", false},
      {"1.0.+1", true},
      {"1.0.+", false},
      {"1.0.-1", false},
      {"1.0. 1", false},
      {"1..1", true},  // the empty piece counts as 0: 1, 0, 1,
      {"", false},
  };
  for (const auto& [candidate, newer] : cases) EXPECT_EQ(is_newer_version(candidate, "1.0.0"), newer) << candidate;
}

// The shorter list is filled up with zeros, so the fifth position decides between 1.0.0.0.1 and 1.
// Pieces compare as numbers and not as text, hence 1.2 is older than 1.10.
TEST(IsNewerVersion, LooksAtEveryPositionOfTheLongerList) {
  EXPECT_TRUE(is_newer_version("1.0.0.0.1", "1"));
  EXPECT_FALSE(is_newer_version("1", "1.0.0.0.1"));
  EXPECT_FALSE(is_newer_version("1.2", "1.10"));
  EXPECT_TRUE(is_newer_version("1.10", "1.9"));
}

// A syntax error and a missing or mistyped field come back through the same result, so the tests
// need not tell the two steps apart.
Result<LauncherManifest> read_descriptor(std::string_view text) {
  auto object = json::parse_object(text);
  if (!object) return std::move(object).take_error();
  return LauncherManifest::read(*object);
}

// A date that is absent or null is accepted, one of another type is refused, and members the
// record does not know are ignored.
TEST(LauncherManifestRecord, TakesAnOptionalReleaseDateAndRequiresTheFile) {
  auto without_date = read_descriptor(R"({"version":" v1.0.1 ","file":"launcher/new.exe"})");
  ASSERT_TRUE(without_date);
  EXPECT_EQ(without_date->version, " v1.0.1 ");
  EXPECT_TRUE(read_descriptor(R"({"version":"1","file":"f","releaseDate":null})"));
  EXPECT_TRUE(read_descriptor(R"({"version":"1","file":"f","releaseDate":"2025-01-01","extra":[]})"));
  auto missing_file = read_descriptor(R"({"version":"1.0.1"})");
  ASSERT_FALSE(missing_file);
  // A missing field has no place of its own, so the position is that of the closing brace, the
  // 19th character here.
  EXPECT_EQ(missing_file.error(), "missing field `file` at line 1 column 19");
  EXPECT_FALSE(read_descriptor(R"({"version":"1","file":"f","releaseDate":5})"));
}

}  // namespace
}  // namespace frostmarch
