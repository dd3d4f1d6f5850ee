// frostmarch-cdn, run as the operator runs it; what it publishes is read back with the launcher's
// own readers, and what it refuses leaves the CDN folder as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <functional>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "client_install/client_manifest.hpp"
#include "platform/file_digest.hpp"
#include "core/base64.hpp"
#include "core/strict_json.hpp"
#include "patches/destination.hpp"
#include "patches/remote_version.hpp"
#include "selfupdate/release_check.hpp"
#include "selfupdate/release_identity.hpp"
#include "selfupdate/release_statement.hpp"
#include "integration/operator_tool_fixture.hpp"
#include "support/cli_runner.hpp"
#include "support/temp_folder.hpp"
#include "support/zip_writer.hpp"

namespace frostmarch {
namespace {

namespace fs = std::filesystem;
using frostmarch::testing::CliRun;
using frostmarch::testing::kEmptyZip;
using frostmarch::testing::OperatorToolTest;
using frostmarch::testing::read_file;
using frostmarch::testing::TempFolder;
using frostmarch::testing::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(OperatorToolTest, KeysSignaturesAndLauncherReleaseAreAcceptedByTheLauncher) {
  const std::string public_base64 = make_keys();
  const auto decoded = base64::decode(public_base64);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->size(), 32u);
  EXPECT_EQ(fs::status(private_key()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THAT(read_file(private_key()), HasSubstr("-----BEGIN PRIVATE KEY-----"));

  const fs::path program = write_launcher("1.0.1", public_base64);
  const CliRun release =
      run({"launcher", program.string(), "--version", "1.0.1", "--private-key", private_key().string(), "--out", root()});
  ASSERT_EQ(release.exit_code, 0) << release.err;

  const auto manifest = read_document<LauncherManifest>("launcher/latest.json");
  EXPECT_EQ(manifest.version, "1.0.1");
  EXPECT_EQ(manifest.file, "launcher/1.0.1/wow-frostmarch-launcher");
  EXPECT_TRUE(manifest.releaseDate.has_value());
  EXPECT_TRUE(is_newer_version(manifest.version, "1.0.0"));
  const fs::path published = cdn() / manifest.file;
  EXPECT_EQ(read_file(published), read_file(program));
  // The statement beside it names this program and verifies with the new key only.
  const auto statement = verify_statement(published.string() + ".sig", public_base64, "1.0.1");
  ASSERT_TRUE(statement) << statement.error();
  EXPECT_EQ(statement->app_id, build::kAppId);
  EXPECT_EQ(statement->size_bytes, fs::file_size(published));
  EXPECT_EQ(statement->sha256, *sha256_file_hex(published));
  const TempFolder other;
  ASSERT_EQ(run({"keygen", "--private-key", (other / "k.pem").string(), "--public-key", (other / "k.pub").string()})
                .exit_code,
            0);
  const std::string other_public = read_file(other / "k.pub").substr(0, public_base64.size());
  EXPECT_FALSE(verify_statement(published.string() + ".sig", other_public, "1.0.1"));

  // sign alone states the same of any program, under the version given.
  write_file(tmp_ / "notes.txt", "release notes");
  const CliRun sign = run({"sign", (tmp_ / "notes.txt").string(), "--version", "2.0", "--private-key",
                           private_key().string()});
  ASSERT_EQ(sign.exit_code, 0) << sign.err;
  const auto signed_notes = verify_statement(tmp_ / "notes.txt.sig", public_base64, "2.0");
  ASSERT_TRUE(signed_notes) << signed_notes.error();
  EXPECT_EQ(signed_notes->size_bytes, 13u);
  EXPECT_FALSE(verify_statement(tmp_ / "notes.txt.sig", public_base64, "1.0.1"));

  // Nothing the tool prints carries the private key.
  const std::string pem = read_file(private_key());
  const std::string key_body = pem.substr(pem.find('\n') + 1, 40);
  for (const auto& output : {release.out, release.err, sign.out, sign.err})
    EXPECT_THAT(output, Not(HasSubstr(key_body)));
}

TEST_F(OperatorToolTest, LauncherReleasesThatWouldStrandPlayersAreRefusedUnlessForced) {
  const std::string key = make_keys();
  auto publish = [&](const fs::path& program, const std::string& version, bool force = false) {
    std::vector<std::string> args{"launcher", program.string(), "--version", version,
                                  "--private-key", private_key().string(), "--out", root()};
    if (force) args.push_back("--force");
    return run(args);
  };
  ASSERT_EQ(publish(write_launcher("1.0.1", key), "1.0.1").exit_code, 0);
  const std::string announced = read_file(cdn() / "launcher/latest.json");
  const std::string published = read_file(cdn() / "launcher/1.0.1/wow-frostmarch-launcher");
  const std::string other_key = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  write_file(tmp_ / "plain/wow-frostmarch-launcher", "not a launcher build");

  struct Case {
    const char* name;
    fs::path program;
    std::string version;
    bool force;
    std::string text;
  };
  const std::vector<Case> refused{
      {"program built as another version", write_launcher("1.0.2", key), "1.0.3", false,
       "is launcher version 1.0.2, not 1.0.3"},
      {"program checking updates with another key", write_launcher("1.0.3", other_key), "1.0.3", false,
       "checks its updates with the public key"},
      {"foreign key, even when forced", write_launcher("1.0.3", other_key), "1.0.3", true,
       "checks its updates with the public key"},
      {"program of another application", write_launcher("1.0.3", key, "org.example.other"), "1.0.3", false,
       "is a launcher of the application org.example.other"},
      {"program without an identity", tmp_ / "plain/wow-frostmarch-launcher", "1.0.3", false,
       "no launcher identity found"},
      {"version published already", write_launcher("1.0.1", key), "1.0.1", false,
       "is published already; it was NOT replaced"},
      {"version older than the announced one", write_launcher("1.0.0", key), "1.0.0", false, "is not newer"},
  };
  for (const auto& c : refused) {
    const CliRun outcome = publish(c.program, c.version, c.force);
    EXPECT_EQ(outcome.exit_code, 1) << c.name;
    EXPECT_THAT(outcome.err, HasSubstr(c.text)) << c.name;
    EXPECT_EQ(read_file(cdn() / "launcher/latest.json"), announced) << c.name;
    EXPECT_EQ(read_file(cdn() / "launcher/1.0.1/wow-frostmarch-launcher"), published) << c.name;
  }
  EXPECT_FALSE(fs::exists(cdn() / "launcher/1.0.0"));
  EXPECT_FALSE(fs::exists(cdn() / "launcher/1.0.3"));

  // Forced, a rollback goes ahead and says what it does.
  const CliRun rollback = publish(write_launcher("1.0.0", key), "1.0.0", true);
  EXPECT_EQ(rollback.exit_code, 0) << rollback.err;
  EXPECT_THAT(rollback.err, HasSubstr("warning: launcher/latest.json announces 1.0.1; 1.0.0 is not newer"));
  EXPECT_EQ(read_document<LauncherManifest>("launcher/latest.json").version, "1.0.0");
}

TEST_F(OperatorToolTest, TheLauncherBuildCarriesAnIdentityTheToolReads) {
  auto identity = read_release_identity(FROSTMARCH_BINARY_DIR "/tools/frostmarch-cli");
  ASSERT_TRUE(identity) << identity.error();
  EXPECT_EQ(identity->version, build::kLauncherVersion);
  EXPECT_EQ(identity->update_public_key, build::kUpdatePublicKey);
}

TEST_F(OperatorToolTest, ClientDescriptorNamesTheArchiveItsSizeAndDigest) {
  write_file(tmp_ / "release/client-3.3.5.zip", kEmptyZip);
  const CliRun full = run({"client", (tmp_ / "release/client-3.3.5.zip").string(), "--out", root()});
  ASSERT_EQ(full.exit_code, 0) << full.err;
  const auto descriptor = read_document<ClientManifest>("client/client.json");
  EXPECT_EQ(descriptor.file, "client/client-3.3.5.zip");
  EXPECT_EQ(descriptor.sizeBytes, kEmptyZip.size());
  EXPECT_EQ(descriptor.sha256, *sha256_file_hex(tmp_ / "release/client-3.3.5.zip"));
  EXPECT_EQ(read_file(cdn() / descriptor.file), kEmptyZip);

  // The test client under its own descriptor and archive key; an archive already in place is kept.
  const CliRun test = run({"client", (cdn() / "client/client-3.3.5.zip").string(), "--out", root(), "--key",
                           "client/client-test.json", "--file", "client/client-3.3.5.zip"});
  ASSERT_EQ(test.exit_code, 0) << test.err;
  EXPECT_EQ(read_document<ClientManifest>("client/client-test.json").file, "client/client-3.3.5.zip");
  EXPECT_EQ(read_file(cdn() / "client/client-3.3.5.zip"), kEmptyZip);
}

TEST_F(OperatorToolTest, PatchReleasesGoFirstAndKeepEarlierOnes) {
  write_file(tmp_ / "p1/Data/patch-1.MPQ", "one");
  write_file(tmp_ / "p2/Data/patch-2.MPQ", "two");
  write_file(tmp_ / "p2/Data/enUS/patch-enUS-2.MPQ", "zwei");
  ASSERT_EQ(run({"patches", (tmp_ / "p1").string(), "--version", "1", "--out", root()}).exit_code, 0);
  // A member the tool does not know, in an earlier release, survives the next publication.
  const std::string first = read_file(cdn() / "version.json");
  write_file(cdn() / "version.json", std::string(first).insert(first.find("\"version\""), "\"notes\": \"first\", "));
  // Release 2 lacks release 1's file, which launchers starting afresh would then never get.
  const CliRun short_release = run({"patches", (tmp_ / "p2").string(), "--version", "2", "--out", root()});
  EXPECT_EQ(short_release.exit_code, 1);
  EXPECT_THAT(short_release.err, HasSubstr("lacks files of release 1"));
  EXPECT_THAT(short_release.err, HasSubstr("\n  patches/1/Data/patch-1.MPQ\n"));
  EXPECT_FALSE(fs::exists(cdn() / "patches/2"));
  const CliRun second =
      run({"patches", (tmp_ / "p2").string(), "--version", "2", "--out", root(), "--carry-forward"});
  ASSERT_EQ(second.exit_code, 0) << second.err;

  const auto list = read_document<RemoteVersion>("version.json");
  ASSERT_EQ(list.versions.size(), 2u);
  EXPECT_EQ(list.versions[0].version, "2");
  EXPECT_EQ(list.versions[1].version, "1");
  EXPECT_THAT(read_file(cdn() / "version.json"), HasSubstr("\"notes\": \"first\""));

  const fs::path game = tmp_ / "game";
  std::vector<std::pair<std::string, fs::path>> placed;
  for (const auto& file : list.versions[0].files) {
    placed.emplace_back(read_file(cdn() / file.name), resolve_patch_destination(game, file.name, file.dest));
  }
  EXPECT_THAT(placed,
              ::testing::ElementsAre(std::pair<std::string, fs::path>{"one", game / "Data/patch-1.MPQ"},
                                     std::pair<std::string, fs::path>{"zwei", game / "Data/enUS/patch-enUS-2.MPQ"},
                                     std::pair<std::string, fs::path>{"two", game / "Data/patch-2.MPQ"}));
  for (const auto& file : list.versions[0].files) {
    EXPECT_EQ(file.size, read_file(cdn() / file.name).size()) << file.name;
    EXPECT_EQ(file.sha256, sha256_file_hex(cdn() / file.name).value()) << file.name;
  }
}

TEST_F(OperatorToolTest, AWrappedReleaseIsStrippedOnRequestAndAWithdrawnOneLeavesNothingBehind) {
  write_file(tmp_ / "p5/Data/patch-5.MPQ", "five");
  write_file(tmp_ / "p6/patch-6/Data/patch-6.MPQ", "six");
  write_file(tmp_ / "p6/patch-6/Data/patch-5.MPQ", "five again");
  write_file(tmp_ / "p7/Interface/AddOns/Frost/Frost.toc", "addon");
  ASSERT_EQ(run({"patches", (tmp_ / "p5").string(), "--version", "5", "--out", root()}).exit_code, 0);

  const CliRun wrapped = run({"patches", (tmp_ / "p6").string(), "--version", "6", "--out", root()});
  EXPECT_EQ(wrapped.exit_code, 1);
  EXPECT_THAT(wrapped.err, HasSubstr("every file lies in the folder \"patch-6\""));
  const CliRun stripped = run({"patches", (tmp_ / "p6").string(), "--version", "6", "--out", root(), "--strip-wrapper"});
  ASSERT_EQ(stripped.exit_code, 0) << stripped.err;
  EXPECT_THAT(stripped.err, HasSubstr("its folder name stripped"));
  auto list = read_document<RemoteVersion>("version.json");
  ASSERT_EQ(list.versions[0].files.size(), 2u);
  EXPECT_EQ(list.versions[0].files[1].dest, "Data/patch-6.MPQ");

  // One top folder of a game folder is no wrapper; leaving out the earlier files is the operator's word.
  const CliRun addon = run({"patches", (tmp_ / "p7").string(), "--version", "7", "--out", root(), "--drop"});
  ASSERT_EQ(addon.exit_code, 0) << addon.err;
  EXPECT_THAT(addon.err, HasSubstr("left out of the new release:\n  patches/6/Data/patch-5.MPQ"));

  // Withdrawn: the list's newest is 6 again, 7's objects are gone, 6's stay.
  const CliRun withdrawn = run({"patches", "withdraw", "7", "--out", root()});
  ASSERT_EQ(withdrawn.exit_code, 0) << withdrawn.err;
  EXPECT_THAT(withdrawn.out, HasSubstr("newest now 6"));
  EXPECT_THAT(withdrawn.err, HasSubstr("players who installed 7 keep its files"));
  EXPECT_FALSE(fs::exists(cdn() / "patches/7"));
  EXPECT_TRUE(fs::exists(cdn() / "patches/6/Data/patch-6.MPQ"));
  list = read_document<RemoteVersion>("version.json");
  ASSERT_EQ(list.versions.size(), 2u);
  EXPECT_EQ(list.versions[0].version, "6");
  EXPECT_EQ(run({"patches", "withdraw", "7", "--out", root()}).exit_code, 1);
}

struct Refusal {
  std::string name;
  std::vector<std::string> args;  // "@" stands for the temporary folder
  std::string text;               // part of the error text
  int exit_code = 1;
};

TEST_F(OperatorToolTest, RefusesBadInputAndLeavesPublishedDocumentsAlone) {
  make_keys();
  write_file(tmp_ / "release/client.zip", kEmptyZip);
  write_file(tmp_ / "release/client.rar", "Rar!");
  write_file(tmp_ / "exe", "binary");
  write_file(tmp_ / "patches-empty-file/Data/patch-3.MPQ", "");
  fs::create_directories(tmp_ / "patches-none");
  write_file(tmp_ / "patches-ok/Data/patch-3.MPQ", "three");
  write_file(tmp_ / "patches-blank/Data/patch 3.MPQ", "three");
  write_file(tmp_ / "release/device.zip", frostmarch::testing::make_zip({{.name = "Data/com1.MPQ", .data = "x"}}));
  write_file(tmp_ / "release/twins.zip", frostmarch::testing::make_zip({{.name = "Data/a.MPQ", .data = "a"},
                                                                         {.name = "data/A.mpq", .data = "A"}}));
  write_file(tmp_ / "patches-device/Data/aux.txt", "to a device");
  write_file(tmp_ / "patches-dot/Data/trail.", "trailing dot");
  write_file(tmp_ / "patches-twins/Data/a.MPQ", "a");
  write_file(tmp_ / "patches-twins/data/A.mpq", "A");
  write_file(tmp_ / "not-a-key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  ASSERT_EQ(run({"client", (tmp_ / "release/client.zip").string(), "--out", root()}).exit_code, 0);
  ASSERT_EQ(run({"patches", (tmp_ / "patches-ok").string(), "--version", "3", "--out", root()}).exit_code, 0);
  const std::string client_before = read_file(cdn() / "client/client.json");
  const std::string versions_before = read_file(cdn() / "version.json");
  const std::string key_before = read_file(private_key());

  const std::vector<Refusal> refusals{
      {"archive that is not a ZIP", {"client", "@/release/client.rar", "--out", "@/cdn"}, "not a ZIP archive"},
      {"missing archive", {"client", "@/release/none.zip", "--out", "@/cdn"}, "not a file"},
      {"archive key leaving the folder",
       {"client", "@/release/client.zip", "--out", "@/cdn", "--file", "../x.zip"},
       "\"..\""},
      {"descriptor key with a blank",
       {"client", "@/release/client.zip", "--out", "@/cdn", "--key", "client/a b.json"},
       "may only hold"},
      {"empty patch file", {"patches", "@/patches-empty-file", "--version", "4", "--out", "@/cdn"}, "is empty"},
      {"patch folder without files", {"patches", "@/patches-none", "--version", "4", "--out", "@/cdn"}, "no files"},
      {"patch name with a blank", {"patches", "@/patches-blank", "--version", "4", "--out", "@/cdn"}, "may only hold"},
      {"archive entry named like a device",
       {"client", "@/release/device.zip", "--out", "@/cdn"},
       "device.zip: the entry \"Data/com1.MPQ\": \"com1.MPQ\" is a name Windows keeps for a device; launchers refuse "
       "such an archive, so rename the entry"},
      {"archive entries that are one file on Windows",
       {"client", "@/release/twins.zip", "--out", "@/cdn"},
       "the entry \"data/A.mpq\" names the same file as the entry \"Data/a.MPQ\" on Windows"},
      {"patch file named like a device",
       {"patches", "@/patches-device", "--version", "4", "--out", "@/cdn"},
       "aux.txt: its place \"Data/aux.txt\" is refused: \"aux.txt\" is a name Windows keeps for a device; launchers "
       "refuse it, so rename it"},
      {"patch file ending with a dot",
       {"patches", "@/patches-dot", "--version", "4", "--out", "@/cdn"},
       "its place \"Data/trail.\" is refused: \"trail.\" ends with a dot, which Windows drops"},
      {"patch files that are one file on Windows",
       {"patches", "@/patches-twins", "--version", "4", "--out", "@/cdn"},
       "A.mpq: its place \"data/A.mpq\" is the same file as \"Data/a.MPQ\" on Windows"},
      {"release label already published",
       {"patches", "@/patches-ok", "--version", "3", "--out", "@/cdn"},
       "already published"},
      {"release label with a slash",
       {"patches", "@/patches-ok", "--version", "4/5", "--out", "@/cdn"},
       "release label"},
      {"launcher version that never counts as newer",
       {"launcher", "@/exe", "--version", "1.0.1-beta", "--private-key", "@/keys/release.pem", "--out", "@/cdn"},
       "dotted numbers"},
      {"launcher version piece over 32 bits",
       {"launcher", "@/exe", "--version", "1.99999999999", "--private-key", "@/keys/release.pem", "--out", "@/cdn"},
       "dotted numbers"},
      {"unreadable private key",
       {"launcher", "@/exe", "--version", "1.0.1", "--private-key", "@/not-a-key.pem", "--out", "@/cdn"},
       "not a PEM private key"},
      {"public key given as private key",
       {"sign", "@/exe", "--version", "1.0.1", "--private-key", "@/keys/release.pub"},
       "not a PEM private key"},
      {"existing key files",
       {"keygen", "--private-key", "@/keys/release.pem", "--public-key", "@/keys/new.pub"},
       "already exists"},
      {"unknown option", {"client", "@/release/client.zip", "--out", "@/cdn", "--sha", "x"}, "unknown option --sha", 2},
      {"missing option", {"patches", "@/patches-ok", "--out", "@/cdn"}, "--version is required", 2},
      {"unknown command", {"publish"}, "unknown command", 2},
  };
  for (const auto& refusal : refusals) {
    std::vector<std::string> args;
    for (auto arg : refusal.args) {
      if (arg.starts_with("@")) arg = tmp_.path().string() + arg.substr(1);
      args.push_back(arg);
    }
    const CliRun outcome = run(args);
    EXPECT_EQ(outcome.exit_code, refusal.exit_code) << refusal.name;
    EXPECT_THAT(outcome.err, HasSubstr(refusal.text)) << refusal.name;
  }

  EXPECT_EQ(read_file(cdn() / "client/client.json"), client_before);
  EXPECT_EQ(read_file(cdn() / "version.json"), versions_before);
  EXPECT_EQ(read_file(private_key()), key_before);
  EXPECT_FALSE(fs::exists(tmp_ / "keys/new.pub"));
  EXPECT_FALSE(fs::exists(cdn() / "launcher/latest.json"));
  EXPECT_FALSE(fs::exists(cdn() / "patches/4"));
  for (const auto& entry : fs::recursive_directory_iterator(tmp_.path()))
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".tmp"))) << entry.path();
}

TEST_F(OperatorToolTest, AnUnreadablePatchListIsNotReplaced) {
  write_file(tmp_ / "p/Data/patch-1.MPQ", "one");
  const std::string damaged = R"({"versions": [], "versions": []})";
  write_file(cdn() / "version.json", damaged);
  const CliRun outcome = run({"patches", (tmp_ / "p").string(), "--version", "1", "--out", root()});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_THAT(outcome.err, HasSubstr("duplicate field `versions`"));
  EXPECT_EQ(read_file(cdn() / "version.json"), damaged);
}

class NewsToolTest : public OperatorToolTest {
 protected:
  CliRun add(const std::string& title, const std::string& body, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"news", "add", "--out", root(), "--title", title, "--body", body};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }
  nlohmann::json published() { return nlohmann::json::parse(read_file(cdn() / "news/news.json")); }
};

TEST_F(NewsToolTest, ItemsAreAddedNewestFirstListedAndWithdrawn) {
  ASSERT_EQ(add("Server opens", "<p>Welcome!</p>", {"--date", "2026-12-01"}).exit_code, 0);
  const CliRun second = add("Winter event", "<h3 class=\"news-subheading\">Snow</h3><p><b>Now</b> <a "
                                            "href=\"https://example.org/\">read</a></p>",
                            {"--date", "2026-12-24T18:00:00Z"});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.err, "");

  const auto list = published();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["title"], "Winter event");
  EXPECT_EQ(list[0]["date"], "2026-12-24T18:00:00Z");
  EXPECT_EQ(list[1]["body"], "<p>Welcome!</p>");

  const CliRun listed = run({"news", "list", "--out", root()});
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_THAT(listed.out, HasSubstr("1  2026-12-24T18:00:00Z  Winter event\n2  2026-12-01  Server opens\n"));

  const CliRun withdrawn = run({"news", "withdraw", "1", "--out", root()});
  ASSERT_EQ(withdrawn.exit_code, 0) << withdrawn.err;
  ASSERT_EQ(published().size(), 1u);
  EXPECT_EQ(published()[0]["title"], "Server opens");
  for (const std::string bad : {"0", "2", "1x", ""})
    EXPECT_EQ(run({"news", "withdraw", bad, "--out", root()}).exit_code, 1) << bad;
  EXPECT_EQ(published().size(), 1u);
}

TEST_F(NewsToolTest, BodiesThePageWouldStripAreRefusedUnlessForced) {
  struct Case {
    std::string body;
    std::string named;  // "" when the page keeps the body whole
  };
  const std::vector<Case> cases{
      {"<p>Plain <b>bold</b> <a href=\"https://realm.example/\" class=x>link</a></p><!-- <script> -->", ""},
      {"<p>a < b and 3 > 2</p>", ""},
      {"<p>x</p><SCRIPT>alert(1)</SCRIPT>", "the page strips the <script> element"},
      {"<img src=x onerror=alert(1)>", "onerror attribute of <img>"},
      {"<p style=\"position:fixed\">cover</p>", "style attribute of <p>"},
      {"<a href=\" Java\tScript:alert(1)\">x</a>", "script address in href of <a>"},
      {"<form action=/x><input name=p></form>", "<form> element"},
      {"<iframe src=\"https://elsewhere.example/\"></iframe>", "<iframe> element"},
      {"<style>body{display:none}</style>", "<style> element"},
  };
  for (const auto& c : cases) {
    fs::remove(cdn() / "news/news.json");
    const CliRun outcome = add("Item", c.body);
    if (c.named.empty()) {
      EXPECT_EQ(outcome.exit_code, 0) << c.body << "\n" << outcome.err;
      continue;
    }
    EXPECT_EQ(outcome.exit_code, 1) << c.body;
    EXPECT_THAT(outcome.err, HasSubstr(c.named)) << c.body;
    EXPECT_FALSE(fs::exists(cdn() / "news/news.json")) << c.body;
    const CliRun forced = add("Item", c.body, {"--force"});
    EXPECT_EQ(forced.exit_code, 0) << c.body;
    EXPECT_THAT(forced.err, HasSubstr("warning: the page strips the")) << c.body;
    EXPECT_THAT(run({"news", "list", "--out", root()}).err, HasSubstr(c.named)) << c.body;
  }
}

TEST_F(NewsToolTest, RefusesWhatPlayersCouldNotReadAndWarnsOfShadowingTexts) {
  EXPECT_THAT(add(" ", "<p>x</p>").err, HasSubstr("the title is blank"));
  EXPECT_THAT(add("Item", "<p>x</p>", {"--date", "24.12.2026"}).err, HasSubstr("is not a date"));
  EXPECT_THAT(add("Item", "<p>x</p>", {"--date", "2026-02-30"}).err, HasSubstr("is not a date"));
  EXPECT_FALSE(fs::exists(cdn() / "news/news.json"));

  write_file(cdn() / "news/news.json", "{\"title\": \"hand-written\"}");
  const CliRun onto_object = add("Item", "<p>x</p>");
  EXPECT_EQ(onto_object.exit_code, 1);
  EXPECT_THAT(onto_object.err, HasSubstr("not a JSON array of news items"));
  EXPECT_EQ(read_file(cdn() / "news/news.json"), "{\"title\": \"hand-written\"}");

  fs::remove(cdn() / "news/news.json");
  write_file(cdn() / "news/latest.md", "Old text");
  const CliRun shadowed = add("Item", "<p>x</p>");
  EXPECT_EQ(shadowed.exit_code, 0);
  EXPECT_THAT(shadowed.err, HasSubstr("news/latest.md exists: launchers show it instead of news/news.json"));
}

}  // namespace
}  // namespace frostmarch
