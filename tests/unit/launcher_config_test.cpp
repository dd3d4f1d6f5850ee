/*
 * Follows the launcher's settings through their layers: values from the build, then two
 * environment variables, then the text of a config file laid over them. `overlay_config_file`
 * gives a complete configuration, while `parse_config_file` gives only what the file itself sets.
 * The tests separate values that are merely ignored from mistakes that make the whole file fail.
 */
#include "config/launcher_config.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"
#include "support/fake_platform.hpp"

namespace frostmarch {
namespace {

// The six texts are in field order, and `downloadConnections` is left to its default of 4.
LauncherConfig sample() { return {"cdn", "realm", "client/client.json", "client/client-test.json", "web", "bugs"}; }

TEST(LauncherConfig, DefaultsComeFromTheBuildAndTwoEnvironmentVariables) {
  testing::FakePlatform platform;
  auto built_in = default_launcher_config(platform);
  EXPECT_EQ(built_in.cdnBaseUrl, build::kCdnBaseUrl);
  EXPECT_EQ(built_in.realmlist, build::kRealmlist);
  EXPECT_EQ(built_in.clientManifestKey, "client/client.json");
  EXPECT_EQ(built_in.clientTestManifestKey, "client/client-test.json");
  EXPECT_EQ(built_in.websiteUrl, build::kWebsiteUrl);
  EXPECT_EQ(built_in.bugReportUrl, build::kBugReportUrl);

  // A variable that is set but empty still replaces the built-in value, and spaces are kept.
  platform.env = {{"WOW_LAUNCHER_CDN", ""}, {"WOW_LAUNCHER_REALMLIST", " logon.example "}};
  auto from_env = default_launcher_config(platform);
  EXPECT_EQ(from_env.cdnBaseUrl, "");
  EXPECT_EQ(from_env.realmlist, " logon.example ");
  EXPECT_EQ(from_env.websiteUrl, build::kWebsiteUrl);
}

TEST(LauncherConfig, DownloadConnectionsFromOneToSixteenAreTakenAndOthersLeaveTheDefault) {
  EXPECT_EQ(sample().downloadConnections, 4u);
  // Both ends of the range count. A number outside it or a value of another type leaves 4, and the
  // file as a whole is still accepted.
  const std::pair<const char*, unsigned> cases[] = {
      {R"({"downloadConnections": 1})", 1},   {R"({"downloadConnections": 16})", 16},
      {R"({"downloadConnections": 0})", 4},   {R"({"downloadConnections": 17})", 4},
      {R"({"downloadConnections": -2})", 4},  {R"({"downloadConnections": "8"})", 4},
      {R"({"downloadConnections": null})", 4},
  };
  for (const auto& [text, connections] : cases) {
    auto config = overlay_config_file(sample(), text);
    ASSERT_TRUE(config.ok()) << text;
    EXPECT_EQ(config->downloadConnections, connections) << text;
  }
  // A bad value never costs the file's other keys.
  EXPECT_EQ(overlay_config_file(sample(), R"({"downloadConnections": "x", "realmlist": "10.0.0.9"})")->realmlist, "10.0.0.9");
}

TEST(LauncherConfig, FileValuesReplaceOnlyTheKeysGivenAsStrings) {
  // Null and unknown keys are skipped. `Realmlist` is unknown because keys are case-sensitive, so
  // its number does no harm, while the empty `websiteUrl` is a string and replaces "web".
  auto config = overlay_config_file(sample(), R"({"bugReportUrl": null, "extra": [1, {"x": 2}], "realmlist": "  10.0.0.1 ",
      "websiteUrl": "", "Realmlist": 5, "cdnBaseUrl": "https://cdn.example/x/"})");
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->realmlist, "  10.0.0.1 ");
  EXPECT_EQ(config->websiteUrl, "");
  EXPECT_EQ(config->cdnBaseUrl, "https://cdn.example/x/");
  EXPECT_EQ(config->bugReportUrl, "bugs");
  EXPECT_EQ(config->clientManifestKey, "client/client.json");
}

TEST(LauncherConfig, AnInvalidFileIsRefusedAsAWhole) {
  // A number under a known text key fails the file, unlike a bad `downloadConnections`. So do a
  // repeated key, text after the object, a byte order mark, an array at the top, a missing brace
  // and an empty file.
  const char* invalid[] = {
      R"({"realmlist": "a", "websiteUrl": 5})",
      R"({"realmlist": "a", "realmlist": "b"})",
      R"({"realmlist": "a"} x)",
      "\xEF\xBB\xBF{\"realmlist\": \"a\"}",
      R"(["c", "r", "k", "t", "w", "b"])",
      R"({"realmlist": "a")",
      "",
  };
  for (const char* text : invalid) EXPECT_FALSE(overlay_config_file(sample(), text).ok()) << text;
}

TEST(LauncherConfig, TheFileRecordHoldsOnlyWhatTheFileGivesAndTheReasonWhenItIsPassedOver) {
  auto file = parse_config_file(R"({"realmlist": "10.0.0.1", "websiteUrl": null, "Realmlist": "x", "downloadConnections": 99})");
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(file->realmlist, "10.0.0.1");
  EXPECT_EQ(file->websiteUrl, std::nullopt);
  EXPECT_EQ(file->cdnBaseUrl, std::nullopt);
  // 99 is out of range and reads the same as a key that was not given.
  EXPECT_EQ(file->downloadConnections, std::nullopt);
  EXPECT_TRUE(is_config_file_key("downloadConnections"));
  EXPECT_FALSE(is_config_file_key("Realmlist"));

  // The position is that of the closing brace, where the parser finds no further key. In the
  // second text, \xC3 begins a two-byte character but a quote follows it.
  const std::pair<const char*, const char*> reasons[] = {
      {"{\n  \"realmlist\": \"a\",\n}", "trailing comma at line 3 column 1"},
      {"{\"realmlist\": \"\xC3\"}", "not UTF-8 text"},
  };
  for (const auto& [text, reason] : reasons) {
    auto refused = parse_config_file(text);
    ASSERT_FALSE(refused.ok()) << text;
    EXPECT_EQ(refused.error(), reason);
  }
}

}  // namespace
}  // namespace frostmarch
