#include "patches/manifest.hpp"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "patches/remote_version.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PatchManifest, WrittenFormIsTwoSpaceIndentedInFixedKeyOrderWithoutFinalLineEnd) {
  EXPECT_EQ(manifest_text({"1.2", "2025-03-01T18:04:05+00:00", {{"a", "ok"}, {"client/b \"q\"", "ok"}}}),
            "{\n"
            "  \"version\": \"1.2\",\n"
            "  \"last_update\": \"2025-03-01T18:04:05+00:00\",\n"
            "  \"files\": {\n"
            "    \"a\": \"ok\",\n"
            "    \"client/b \\\"q\\\"\": \"ok\"\n"
            "  }\n"
            "}");
  EXPECT_EQ(manifest_text({}), "{\n  \"version\": \"\",\n  \"last_update\": \"\",\n  \"files\": {}\n}");
}

TEST(PatchManifest, SavedFileLoadsBack) {
  testing::TempFolder dir;
  const Manifest saved{"3.3.5a-7", "2025-03-01T18:04:05.120+00:00", {{"client/Data/patch-4.MPQ", "ok"}}};
  ASSERT_TRUE(save_manifest(dir.path(), saved));
  EXPECT_EQ(read_file(dir.path() / "manifest.json"), manifest_text(saved));
  const Manifest loaded = load_manifest(dir.path());
  EXPECT_EQ(loaded.version, saved.version);
  EXPECT_EQ(loaded.last_update, saved.last_update);
  EXPECT_EQ(loaded.files, saved.files);
}

TEST(PatchManifest, DamagedOrForeignFilesLoadAsTheEmptyRecord) {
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
    EXPECT_EQ(loaded.last_update, "") << text;
    EXPECT_TRUE(loaded.files.empty()) << text;
  }
  testing::TempFolder empty;
  EXPECT_EQ(load_manifest(empty.path()).version, "");
}

Result<RemoteVersion> read_list(std::string_view text) {
  auto object = json::parse_object(text);
  if (!object) return std::move(object).take_error();
  return RemoteVersion::read(*object);
}

TEST(RemoteVersionList, ReadsReleasesFilesAndOptionalDest) {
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
  EXPECT_EQ(missing.error(), "missing field `versions` at line 1 column 2");
}

}  // namespace
}  // namespace frostmarch
