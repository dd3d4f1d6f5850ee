// get_app_info end to end: real files in a game folder, the CDN on nginx.
#include <gtest/gtest.h>

#include "app/app_info.hpp"
#include "build_config.hpp"
#include "support/fake_platform.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::read_file;
using testing::write_file;

// Gives each test a fresh game folder holding config.json, and a CDN of its own. The platform's
// executable path lies in that folder, and get_app_info takes the path's parent as the game
// folder.
class AppInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_.exe_path = game_ / "launcher";
    use_cdn(cdn_.base_url());
  }

  // Rewrites the whole config.json, so a test can point the launcher at another CDN halfway
  // through.
  void use_cdn(const std::string& base) {
    write_file(game_ / "config.json", R"({"cdnBaseUrl":")" + base + R"(","realmlist":"10.0.0.5",
        "clientManifestKey":"client/full.json","clientTestManifestKey":"client/test.json",
        "websiteUrl":"https://site.example/","bugReportUrl":"https://site.example/bug_tracker"})");
  }

  std::string report() {
    auto info = get_app_info(platform_);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string. The empty text then fails the caller's comparison too.
    EXPECT_TRUE(info) << info.error();
    return info ? info->dump() : "";
  }

  // The report with the game folder and the partial-download member spliced in.
  std::string expected(const std::string& client_version, const std::string& partial, const std::string& latest,
                       bool update, bool installed, bool interrupted = false) const {
    // The whole text is compared, so a missing, extra or renamed member fails a test. Members
    // stand in alphabetical order. `partial` and `latest` are spliced in as raw JSON, so a version
    // passed as `latest` brings its own quotes, while `client_version` gets them here.
    return std::string(R"({"bug_report_url":"https://site.example/bug_tracker","client_install_interrupted":)") +
           (interrupted ? "true" : "false") + R"(,"client_version":")" + client_version +
           R"(","config_file_error":null,"game_root":")" + game_.path().string() + R"(","launcher_version":"1.0.0","partial_client_download":)" +
           partial + R"(,"patch_latest_version":)" + latest + R"(,"patch_update_available":)" +
           (update ? "true" : "false") + R"(,"realmlist":"10.0.0.5","website_url":"https://site.example/","wow_installed":)" +
           (installed ? "true" : "false") + "}";
  }

  std::size_t requests_for(const std::string& key) const {
    const std::string log = cdn_.request_log();
    std::size_t count = 0;
    // Each search resumes one character after the last hit, so every "/key" in the log is counted
    // once. The log is read whole, so the count covers all requests the test has made so far.
    for (auto at = log.find("/" + key); at != std::string::npos; at = log.find("/" + key, at + 1)) ++count;
    return count;
  }

  testing::NginxCdn cdn_;
  testing::TempFolder game_;
  testing::FakePlatform platform_;
};

constexpr const char* kNoPartial = R"({"has_partial_client_download":false})";

TEST_F(AppInfo, NotInstalledWithoutArchiveAsksTheCdnNothing) {
  // The CDN does offer a patch, so the null in the report comes from not asking and not from an
  // empty answer. The request count confirms it.
  cdn_.put("version.json", R"({"versions":[{"version":"5","files":[{"name":"p.MPQ"}]}]})");
  EXPECT_EQ(report(), expected("", kNoPartial, "null", false, false));
  EXPECT_EQ(requests_for("version.json"), 0u);
}

TEST_F(AppInfo, ReportsAPartialClientDownloadAgainstTheDescriptorOfItsKind) {
  cdn_.put("client/full.json", R"({"file":"client.zip","sizeBytes":5000})");
  cdn_.put("client/test.json", R"({"sizeBytes":7000})");  // only sizeBytes is looked at
  struct Case {
    const char* what;
    std::size_t archive_size;
    std::optional<std::string> marker;
    std::string partial;
    bool interrupted = false;  // a complete archive with the marker: the unpacking did not finish
  };
  // With a descriptor of 5000 bytes, 1000 on disk is a partial download, while 5000 or 6000 is
  // not. For those complete archives the marker alone decides whether the installation counts as
  // interrupted. The 7000 in the third case shows that the marker selects the test descriptor,
  // whatever its capitals or line end.
  const Case cases[] = {
      {"full marker", 1000, "full",
       R"({"has_partial_client_download":true,"partial_download_bytes":1000,"partial_download_total":5000,"partial_download_type":"full"})"},
      {"no marker", 1000, std::nullopt,
       R"({"has_partial_client_download":true,"partial_download_bytes":1000,"partial_download_total":5000,"partial_download_type":"full"})"},
      {"test marker in capitals with a line end", 0, "TEST\r\n",
       R"({"has_partial_client_download":true,"partial_download_bytes":0,"partial_download_total":7000,"partial_download_type":"test"})"},
      {"archive complete", 5000, "full", kNoPartial, true},
      {"archive larger than announced", 6000, "full", kNoPartial, true},
      {"archive complete without a marker", 5000, std::nullopt, kNoPartial, false},
  };
  for (const auto& c : cases) {
    // Removes the previous case's marker as well; the cases without one would otherwise inherit
    // it.
    std::filesystem::remove_all(game_ / "Cache");
    write_file(game_ / "Cache" / "WL" / "client.zip", std::string(c.archive_size, 'z'));
    if (c.marker) write_file(game_ / "Cache" / "WL" / "client.zip.manifest", *c.marker);
    EXPECT_EQ(report(), expected("", c.partial, "null", false, false, c.interrupted)) << c.what;
  }
}

// Unpacking puts Wow.exe in place last: beside a download's marker it is a complete client (one the
// player copied in after a paused or failed download, say), not an unfinished one.
TEST_F(AppInfo, AWowExeBesideALeftoverDownloadMarkerIsAnInstalledClient) {
  write_file(game_ / "Wow.exe", "MZ");
  write_file(game_ / "Cache" / "WL" / "client.zip.manifest", "full");
  write_file(game_ / "Cache" / "WL" / "client.zip", std::string(1000, 'z'));
  cdn_.put("version.json", R"({"versions":[{"version":"5","files":[{"name":"p.MPQ"}]}]})");
  // The archive and marker alone would make a partial download. With Wow.exe present they are
  // passed over, and since there is no manifest.json the client version is empty and the patch is
  // offered.
  EXPECT_EQ(report(), expected("", kNoPartial, R"("5")", true, true));
}

TEST_F(AppInfo, AnUnreachableOrUnreadableDescriptorGivesTotalZero) {
  write_file(game_ / "Cache" / "WL" / "client.zip", std::string(1000, 'z'));
  const std::string unknown_total =
      R"({"has_partial_client_download":true,"partial_download_bytes":1000,"partial_download_total":0,"partial_download_type":"full"})";
  // A null, a negative size, a missing member and a document that is not an object all give a
  // total of 0, while the bytes on disk are still reported.
  for (const char* descriptor : {R"({"sizeBytes":null})", R"({"sizeBytes":-1})", R"({"file":"x"})", "[5000]"}) {
    cdn_.put("client/full.json", descriptor);
    EXPECT_EQ(report(), expected("", unknown_total, "null", false, false)) << descriptor;
  }
  // Nothing is expected to listen on port 1 of this machine, so the descriptor cannot be fetched
  // at all.
  use_cdn("https://127.0.0.1:1/wow-updates");
  EXPECT_EQ(report(), expected("", unknown_total, "null", false, false));
}

TEST_F(AppInfo, InstalledIgnoresALeftoverArchiveAndReportsThePatchStatus) {
  write_file(game_ / "Wow.exe", "MZ");
  write_file(game_ / "manifest.json", R"({"version":"3.3.5-6"})");
  // Ten bytes against an announced 5000 would be a partial download if the client were not
  // installed.
  write_file(game_ / "Cache" / "WL" / "client.zip", std::string(10, 'z'));
  cdn_.put("client/full.json", R"({"file":"client.zip","sizeBytes":5000})");
  cdn_.put("version.json", R"({"versions":[{"version":"3.3.5-7 ","files":[{"name":"p.MPQ"}]}]})");
  // The version's trailing space is expected back unchanged: the report carries the CDN's text as
  // it stands.
  EXPECT_EQ(report(), expected("3.3.5-6", kNoPartial, R"("3.3.5-7 ")", true, true));
  EXPECT_EQ(requests_for("client/full.json"), 0u);

  // The patch's file is now in Data, and the emptied manifest gives no installed version. No
  // update is reported then, unlike for the client above that had neither the file nor a manifest.
  write_file(game_ / "Data" / "p.MPQ", "x");
  write_file(game_ / "manifest.json", "");
  EXPECT_EQ(report(), expected("", kNoPartial, "null", false, true));
}

TEST_F(AppInfo, FollowsAChangedConfigurationAtTheNextCall) {
  // Makes one call with the first configuration, so values kept from it would show up in the
  // second.
  report();
  write_file(game_ / "config.json", R"({"realmlist":"logon.example","websiteUrl":"https://new.example/"})");
  auto info = get_app_info(platform_);
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["realmlist"], "logon.example");
  EXPECT_EQ((*info)["website_url"], "https://new.example/");
}

TEST_F(AppInfo, ASettingsFilePassedOverIsReportedWithTheReadersReason) {
  struct Case {
    const char* what;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"trailing comma", "{\n  \"realmlist\": \"10.0.0.7\",\n}\n", "config.json: trailing comma at line 3 column 1"},
      {"repeated key", R"({"realmlist": "a", "realmlist": "b"})", "config.json: duplicate field `realmlist` at line 1 column 30"},
      {"not UTF-8", "{\"realmlist\": \"\xFF\"}", "config.json: not UTF-8 text"},
  };
  for (const auto& c : cases) {
    write_file(game_ / "config.json", c.text);
    auto info = get_app_info(platform_);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ((*info)["config_file_error"], c.reason) << c.what;
    // The whole file is passed over: the built-in values are used.
    EXPECT_EQ((*info)["realmlist"], build::kRealmlist) << c.what;
  }
  std::filesystem::remove(game_ / "config.json");
  // A folder of that name exists but cannot be read as a file, which is reported as an error.
  std::filesystem::create_directory(game_ / "config.json");
  auto folder = get_app_info(platform_);
  ASSERT_TRUE(folder);
  EXPECT_EQ((*folder)["config_file_error"], "config.json: Is a directory");

  std::filesystem::remove(game_ / "config.json");
  auto absent = get_app_info(platform_);
  ASSERT_TRUE(absent);
  // A missing config.json is no error: the member is JSON null, which compares equal to nullptr.
  EXPECT_EQ((*absent)["config_file_error"], nullptr);
}

TEST(AppInfoGameRoot, ReplacesBytesThatAreNotUtf8) {
  testing::TempFolder root;
  // The byte FF can occur nowhere in UTF-8, whereas C3 A9 is a valid two-byte character.
  const auto game = root / "g\xFF\xC3\xA9me";
  std::filesystem::create_directories(game);
  testing::FakePlatform platform;
  platform.exe_path = game / "launcher";
  auto info = get_app_info(platform);
  ASSERT_TRUE(info) << info.error();
  // FF alone becomes EF BF BD, the replacement character U+FFFD; the valid bytes around it are
  // kept.
  EXPECT_EQ((*info)["game_root"], root.path().string() + "/g\xEF\xBF\xBD\xC3\xA9me");
}

TEST(AppInfoWithoutGameFolder, FailsWithTheGameFolderText) {
  testing::FakePlatform platform;
  // A bare file name has an empty parent path, so no game folder can be derived from it and the
  // call fails as a whole.
  platform.exe_path = std::filesystem::path("launcher");
  auto info = get_app_info(platform);
  ASSERT_FALSE(info);
  EXPECT_EQ(info.error(), "no parent dir");
}

}  // namespace
}  // namespace frostmarch
