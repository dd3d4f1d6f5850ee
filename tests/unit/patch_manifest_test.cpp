/*
 * Checks the local record of installed patches and the reading of the remote release list. The
 * record is written in one exact form and read back, and a damaged one loads as an empty record
 * instead of an error. The list is stricter, since one bad release refuses all of it. Deltas are
 * the exception: a fault in them empties that file's deltas and leaves the rest of the list
 * readable.
 */
#include "patches/manifest.hpp"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "patches/remote_version.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

// Binary mode keeps Windows from turning line feeds into carriage return pairs, so the bytes on
// disk are those given. The temporary stream closes at the end of the statement, before a test
// reads the file.
void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives an empty string when the file cannot be opened, so a missing file looks the same as an
// empty one.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PatchManifest, WrittenFormIsTwoSpaceIndentedInFixedKeyOrderWithoutFinalLineEnd) {
  // The second file name contains quotes, which must come out escaped in the JSON text.
  EXPECT_EQ(manifest_text({"1.2", "2025-03-01T18:04:05+00:00", {{"a", "ok"}, {"client/b \"q\"", "ok"}}}),
            "{\n"
            "  \"version\": \"1.2\",\n"
            "  \"last_update\": \"2025-03-01T18:04:05+00:00\",\n"
            "  \"files\": {\n"
            "    \"a\": \"ok\",\n"
            "    \"client/b \\\"q\\\"\": \"ok\"\n"
            "  }\n"
            "}");
  // An empty file map stays on one line as {}, unlike a filled one.
  EXPECT_EQ(manifest_text({}), "{\n  \"version\": \"\",\n  \"last_update\": \"\",\n  \"files\": {}\n}");
}

TEST(PatchManifest, SavedFileLoadsBack) {
  testing::TempFolder dir;
  const Manifest saved{"3.3.5a-7", "2025-03-01T18:04:05.120+00:00", {{"client/Data/patch-4.MPQ", "ok"}}};
  ASSERT_TRUE(save_manifest(dir.path(), saved));
  // Comparing raw bytes shows that saving adds nothing to the text, such as a final line end or a
  // byte order mark.
  EXPECT_EQ(read_file(dir.path() / "manifest.json"), manifest_text(saved));
  const Manifest loaded = load_manifest(dir.path());
  EXPECT_EQ(loaded.version, saved.version);
  EXPECT_EQ(loaded.last_update, saved.last_update);
  EXPECT_EQ(loaded.files, saved.files);
}

TEST(PatchManifest, DamagedOrForeignFilesLoadAsTheEmptyRecord) {
  // Each pair holds the file's text and the version expected from it. Only the last two texts are
  // accepted: an unknown member is passed over and a null last_update reads as empty. A wrong
  // type, a repeated key, trailing text, a byte order mark or a non-string file state loses the
  // whole record, even where the version itself was readable.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"not json", ""},
      {"{\"version\":1}", ""},
      {"{\"version\":\"1.2\",\"version\":\"1.3\"}", ""},
      {"{\"version\":\"1.2\"} x", ""},
      {"{\"version\":\"1.2\",\"files\":{\"a\":1}}", ""},
      {"{\"version\":\"\xFF\"}", ""},
      {"\xEF\xBB\xBF{\"version\":\"1.2\"}", ""},
      {"[\"1.2\"]", ""},
      {"{\"version\":\"1.2\"}", "1.2"},
      {"{\"version\":\"1.2\",\"other\":[1,2],\"last_update\":null}", "1.2"},
  };
  for (const auto& [text, version] : cases) {
    testing::TempFolder dir;
    write_file(dir.path() / "manifest.json", text);
    const Manifest loaded = load_manifest(dir.path());
    EXPECT_EQ(loaded.version, version) << text;
    // This holds for the accepted texts too, as none of them gives a time or any files.
    EXPECT_EQ(loaded.last_update, "") << text;
    EXPECT_TRUE(loaded.files.empty()) << text;
  }
  testing::TempFolder empty;
  EXPECT_EQ(load_manifest(empty.path()).version, "");
}

// Joins the two steps that can fail, parsing the JSON and reading the releases from it, so a test
// sees one result whichever step refused.
Result<RemoteVersion> read_list(std::string_view text) {
  auto object = json::parse_object(text);
  if (!object) return std::move(object).take_error();
  return RemoteVersion::read(*object);
}

TEST(RemoteVersionList, ReadsReleasesFilesAndOptionalDest) {
  // The version keeps its trailing space, a null dest reads like an absent one, and a release
  // without files has an empty list.
  auto list = read_list(R"({"versions":[{"version":"7 ","files":[{"name":"a","dest":null},{"name":"b","dest":"D/b"}],"x":1},
                                       {"version":"6"}]})");
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->versions.size(), 2u);
  EXPECT_EQ(list->versions[0].version, "7 ");
  ASSERT_EQ(list->versions[0].files.size(), 2u);
  EXPECT_EQ(list->versions[0].files[0].dest, std::nullopt);
  EXPECT_EQ(list->versions[0].files[1].dest, "D/b");
  EXPECT_TRUE(list->versions[1].files.empty());
}

TEST(RemoteVersionList, AnInvalidLaterReleaseMakesTheWholeListUnreadable) {
  // In the second text the first release is good and the next lacks its version, yet nothing is
  // returned. A repeated key and text after the object are refused as well.
  const char* refused[] = {
      R"({})",
      R"({"versions":[{"version":"7"},{"files":[]}]})",
      R"({"versions":[{"version":"7","files":[{"dest":"x"}]}]})",
      R"({"versions":[{"version":7}]})",
      R"({"versions":[{"version":"7","files":[{"name":"a","name":"b"}]}]})",
      R"({"versions":[]} [])",
  };
  for (const char* text : refused) EXPECT_FALSE(read_list(text)) << text;
  auto missing = read_list("{}");
  ASSERT_FALSE(missing);
  // Column 2 is the closing brace of "{}", the point where the object ended without the field.
  EXPECT_EQ(missing.error(), "missing field `versions` at line 1 column 2");
}

// A file entry's deltas are a shortcut: whatever is wrong with them, the list and the file stay
// readable and the file is fetched whole.
TEST(RemoteVersionList, ReadsDeltasOfAFileAndPassesOverMalformedOnes) {
  // Digests are 64 hexadecimal digits. A different letter for each role shows up any mix-up
  // between the delta's source, the delta itself and the finished file.
  const std::string from(64, 'a');
  const std::string object(64, 'b');
  // The size and digest of the whole file, which an entry must state for its deltas to be read.
  const std::string stated = R"("size":9,"sha256":")" + std::string(64, 'c') + "\"";
  const auto delta = [&](const std::string& members) { return "{" + members + "}"; };
  const std::string good = delta(R"("from_sha256":")" + from + R"(","name":"p.MPQ.from-aaaa.zst","size":3,"sha256":")" + object + "\"");
  // Builds the member with its leading comma, so it can be put straight after the stated members;
  // a count of 2 gives two copies of the good delta separated by a comma.
  const auto deltas = [&](std::size_t count) {
    std::string items;
    for (std::size_t i = 0; i < count; ++i) items += (i ? "," : "") + good;
    return R"(,"deltas":[)" + items + "]";
  };
  struct Case {
    const char* what;
    std::string members;  // of the entry, after "name"
    std::size_t read;     // deltas read
  };
  // Sixteen deltas are read, but seventeen give none, not the first sixteen. In the same way one
  // bad item also discards the good delta before it.
  const std::vector<Case> cases{
      {"one delta", stated + deltas(1), 1},
      {"sixteen deltas", stated + deltas(16), 16},
      {"upper-case digits", stated + R"(,"deltas":[)" + delta(R"("from_sha256":")" + std::string(64, 'A') +
                                R"(","name":"d","size":3,"sha256":")" + std::string(64, 'B') + "\"") + "]", 1},
      {"no deltas member", stated, 0},
      {"null", stated + R"(,"deltas":null)", 0},
      {"not an array", stated + R"(,"deltas":{"a":1})", 0},
      {"seventeen deltas", stated + deltas(17), 0},
      {"an item that is no object", stated + R"(,"deltas":[)" + good + ",7]", 0},
      {"a short from digest", stated + R"(,"deltas":[)" + delta(R"("from_sha256":"ab","name":"d","size":3,"sha256":")" + object + "\"") + "]", 0},
      {"no name", stated + R"(,"deltas":[)" + delta(R"("from_sha256":")" + from + R"(","size":3,"sha256":")" + object + "\"") + "]", 0},
      {"no size", stated + R"(,"deltas":[)" + delta(R"("from_sha256":")" + from + R"(","name":"d","sha256":")" + object + "\"") + "]", 0},
      {"a size of zero", stated + R"(,"deltas":[)" + delta(R"("from_sha256":")" + from + R"(","name":"d","size":0,"sha256":")" + object + "\"") + "]", 0},
      {"a negative size", stated + R"(,"deltas":[)" + delta(R"("from_sha256":")" + from + R"(","name":"d","size":-3,"sha256":")" + object + "\"") + "]", 0},
      {"a file without its digest", R"("size":9)" + deltas(1), 0},
      {"a file larger than deltas are made for", R"("size":3000000000,"sha256":")" + std::string(64, 'c') + "\"" + deltas(1), 0},
  };
  for (const Case& c : cases) {
    // The text before the members ends in a comma, so each case must supply at least one member to
    // keep the JSON valid.
    auto list = read_list(R"({"versions":[{"version":"1","files":[{"name":"p.MPQ",)" + c.members + "}]}]}");
    // The list must be readable in every case, however malformed its deltas are.
    ASSERT_TRUE(list) << c.what << ": " << list.error();
    const auto& read = list->versions[0].files[0].deltas;
    ASSERT_EQ(read.size(), c.read) << c.what;
    if (read.empty()) continue;
    // The upper-case row is compared with the lower-case digests too, so reading must have changed
    // A to a and B to b.
    EXPECT_EQ(read[0].from_sha256, from) << c.what;
    EXPECT_EQ(read[0].sha256, object) << c.what;
    EXPECT_EQ(read[0].size, 3u) << c.what;
  }
}

}  // namespace
}  // namespace frostmarch
