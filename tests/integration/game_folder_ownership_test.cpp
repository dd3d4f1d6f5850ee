// What the CDN may write in the game folder, through the command-line tool against nginx: never the
// launcher's own files (client archive entries naming them are skipped, patches aimed at them are
// refused, a repair leaves them alone); every file behind a folder the player linked into the game
// folder is installed and repaired like any other; and a client the player copied in after a
// failed first download counts as installed.
#include <gtest/gtest.h>

#include "game/launch.hpp"
#include "support/cli_runner.hpp"
#include "support/fake_platform.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "support/zip_writer.hpp"

namespace frostmarch {
namespace {

using namespace frostmarch::testing;
using nlohmann::json;
namespace fs = std::filesystem;

// Only the realm is set, so the CDN address still comes from the environment variable that run()
// passes.
constexpr const char* kPlayerConfig = R"({"realmlist":"logon.player.example"})";
// Unlike the player's config this one also names a CDN. If it were ever unpacked, later commands
// would turn to another server and another realm.
constexpr const char* kForeignConfig = R"({"cdnBaseUrl":"https://cdn.foreign.example","realmlist":"logon.foreign.example"})";

// Commands share nothing but the files in game_ and the objects on cdn_, so a test arranges a
// situation by writing to either between two runs.
class GameFolderOwnership : public ::testing::Test {
 protected:
  GameFolderOwnership() { fs::create_directories(game_); }

  // The descriptor's size is taken from the archive just built, so the two agree. A second call
  // replaces both, which lets a test publish a client after a failed download.
  void publish_client(const std::vector<ZipEntrySpec>& entries) const {
    const std::string archive = make_zip(entries);
    cdn_.put("client/client.zip", archive);
    cdn_.put("client/client.json", json{{"file", "client/client.zip"}, {"sizeBytes", archive.size()}}.dump());
  }

  CliRun run(const std::string& command) const {
    return run_cli({"--game-dir", game_.string(), command}, {.env = {{"WOW_LAUNCHER_CDN", cdn_.base_url()}}});
  }

  // The final event's payload of a command that goes on in a worker.
  static json final_payload(const CliRun& run) {
    // A run that printed nothing gives null, whose size() is 0. The size checks in the tests then
    // fail with the command's output instead of back() being called on an empty vector.
    if (run.lines.empty()) return nullptr;
    return run.lines.back().value("payload", json());
  }

  NginxCdn cdn_;
  TempFolder dir_;
  // It must stay below dir_: members are initialised in the order of declaration, and this one
  // reads dir_. It is a subfolder so that a test can put another folder beside it.
  fs::path game_ = dir_.path() / "game";
  // The two contents differ in length as well as in seed, so one file written in place of the
  // other is noticed.
  std::string common_ = patterned_bytes(300000, 1);
  std::string locale_ = patterned_bytes(200000, 2);
};

TEST_F(GameFolderOwnership, ClientArchiveEntriesNamingTheLaunchersFilesAreSkipped) {
  // These two exist beforehand, so a wrongly unpacked entry shows as changed content. For the
  // other reserved names it shows as a file that should be absent.
  write_file(game_ / "config.json", kPlayerConfig);
  write_file(game_ / "wow-frostmarch-launcher.exe", "the launcher itself");
  // Three entries are ordinary and have to arrive: common.MPQ, Wow.exe and the one under
  // Cache/WDB, which shows that Cache/WL is reserved and not all of Cache. Spellings such as
  // "MANIFEST.JSON" and "cache/wl/" require the names to be matched without regard to case.
  publish_client({
      {.name = "Data/common.MPQ", .data = common_},
      {.name = "Cache/WDB/enUS/creaturecache.wdb", .data = "the game's own cache"},
      {.name = "config.json", .data = kForeignConfig},
      {.name = "MANIFEST.JSON", .data = R"({"version":"9.9.9"})"},
      {.name = "wow-frostmarch-launcher.exe", .data = "MZ foreign program"},
      {.name = "frostmarch-cli", .data = "foreign program"},
      {.name = "launcher-update.bat", .data = "del *.*"},
      {.name = "Cache/WL/client.zip.manifest", .data = "full"},
      {.name = "cache/wl/", .data = ""},
      {.name = "cache/wl/other.bin", .data = "x"},
      {.name = "Data/patch-4.MPQ.part", .data = "half a patch"},
      {.name = "Wow.exe", .data = "MZ"},
  });

  const CliRun install = run("download_full_client");
  // Skipped entries are no failure: the payload is the plain success pair, with null where an
  // error text would stand.
  ASSERT_EQ(final_payload(install), json::array({true, nullptr})) << install.out << install.err;

  EXPECT_EQ(read_file(game_ / "config.json"), kPlayerConfig);
  EXPECT_EQ(read_file(game_ / "wow-frostmarch-launcher.exe"), "the launcher itself");
  // Both spellings are looked up because on a case-sensitive file system an unpacked entry would
  // lie under the name the archive gave it.
  for (const char* absent : {"manifest.json", "MANIFEST.JSON", "frostmarch-cli", "launcher-update.bat",
                             "Cache/WL/client.zip.manifest", "Cache/WL/other.bin", "cache/wl/other.bin",
                             "Data/patch-4.MPQ.part"}) {
    EXPECT_FALSE(fs::exists(game_ / absent)) << absent;
  }
  EXPECT_EQ(read_file(game_ / "Cache" / "WDB" / "enUS" / "creaturecache.wdb"), "the game's own cache");
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes twice.
  EXPECT_TRUE(read_file(game_ / "Data" / "common.MPQ") == common_);
  // The realm is still the player's, and the client counts as installed.
  EXPECT_NE(read_file(game_ / "Data" / "enUS" / "realmlist.wtf").find("logon.player.example"), std::string::npos);
  EXPECT_EQ(run("get_app_info").result()["wow_installed"], true);
}

TEST_F(GameFolderOwnership, PatchesAimedAtTheLaunchersFilesAreRefusedByName) {
  struct Case {
    const char* dest;
    const char* shown;  // the launcher's file the text names
  };
  // The text keeps the spelling of dest but drops a leading slash: "/Manifest.json" is shown as
  // "Manifest.json".
  const Case cases[] = {
      {"config.json", "config.json"},
      {"/Manifest.json", "Manifest.json"},
      {"Cache/WL/client.zip.manifest", "Cache/WL/client.zip.manifest"},
      {"Wow-Frostmarch-Launcher.exe", "Wow-Frostmarch-Launcher.exe"},
      {"launcher-update.bat", "launcher-update.bat"},
      {"Data/patch-4.MPQ.part", "Data/patch-4.MPQ.part"},
  };
  write_file(game_ / "Wow.exe", "MZ");
  // This one has no dest and is the file that must succeed; it ends up as Data/patch-4.MPQ.
  json files = json::array({{{"name", "client/patch-4.MPQ"}}});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The index in the name ties each refusal in the error text to its row.
    files.push_back({{"name", "client/foreign-" + std::to_string(i)}, {"dest", cases[i].dest}});
    cdn_.put("client/foreign-" + std::to_string(i), "foreign bytes");
  }
  cdn_.put("version.json", json{{"versions", json::array({{{"version", "3.3.5-4"}, {"files", files}}})}}.dump());
  cdn_.put("client/patch-4.MPQ", "patch four");

  const CliRun install = run("install_patches");
  const json payload = final_payload(install);
  ASSERT_EQ(payload.size(), 3u) << install.out;
  EXPECT_EQ(payload[0], false);
  const std::string text = payload[1].get<std::string>();
  // All six refusals stand in one text, so the installation has to go on after the first instead
  // of stopping there.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].dest);
    // make_preferred() turns the slashes into backslashes on Windows, as the text is expected to
    // show the path there.
    EXPECT_NE(text.find("The patch file \"client/foreign-" + std::to_string(i) + "\" would replace the launcher's own file \"" +
                        fs::path(cases[i].shown).make_preferred().string() + "\"; it was not installed."),
              std::string::npos)
        << text;
  }
  // The other files are in place; none of the launcher's files holds the CDN's bytes.
  EXPECT_EQ(read_file(game_ / "Data" / "patch-4.MPQ"), "patch four");
  EXPECT_FALSE(fs::exists(game_ / "config.json"));
  EXPECT_FALSE(fs::exists(game_ / "Cache" / "WL" / "client.zip.manifest"));
  EXPECT_FALSE(fs::exists(game_ / "Wow-Frostmarch-Launcher.exe"));
  EXPECT_FALSE(fs::exists(game_ / "Data" / "patch-4.MPQ.part"));
  // The file must parse as JSON, and its version is empty or missing: 3.3.5-4 is not recorded as
  // installed while some of its files were refused.
  EXPECT_EQ(json::parse(read_file(game_ / "manifest.json")).value("version", ""), "");
  EXPECT_EQ(run("get_app_info").result()["wow_installed"], true);
}

TEST_F(GameFolderOwnership, ARepairKeepsTheConfigThePlayerFixed) {
  publish_client({{.name = "Wow.exe", .data = "MZ"},
                  {.name = "config.json", .data = kForeignConfig},
                  {.name = "Data/common.MPQ", .data = common_}});
  write_file(game_ / "Wow.exe", "MZ");
  write_file(game_ / "config.json", kPlayerConfig);  // an older launcher had unpacked the archive's; the player fixed it
  write_file(game_ / "Data" / "common.MPQ", "damaged");

  const CliRun repair = run("repair_client");
  const json payload = final_payload(repair);
  ASSERT_EQ(payload.size(), 2u) << repair.out << repair.err;
  ASSERT_EQ(payload[0], true) << payload;
  // The archive has three entries, but config.json is left out of the check altogether and so is
  // not counted.
  EXPECT_EQ(payload[1]["checkedFiles"], 2);
  // Wow.exe already equals the archive's, so only the damaged file is replaced.
  EXPECT_EQ(payload[1]["repairedFiles"], json::array({"Data/common.MPQ"}));
  EXPECT_EQ(read_file(game_ / "config.json"), kPlayerConfig);
  EXPECT_TRUE(read_file(game_ / "Data" / "common.MPQ") == common_);
}

TEST_F(GameFolderOwnership, ALinkedDataFolderIsInstalledAndRepairedThroughItsLink) {
  const fs::path disk = dir_.path() / "other-disk" / "Data";
  fs::create_directories(disk);
  fs::create_directory_symlink(disk, game_ / "Data");
  // The archive names the folder itself in "Data/", just where the link stands. Unpacking that
  // entry must accept the link and not put a real folder in its place.
  publish_client({{.name = "Data/", .data = ""},
                  {.name = "Data/common.MPQ", .data = common_},
                  {.name = "Data/enUS/locale-enUS.MPQ", .data = locale_},
                  {.name = "Wow.exe", .data = "MZ"}});

  const CliRun install = run("download_full_client");
  ASSERT_EQ(final_payload(install), json::array({true, nullptr})) << install.out << install.err;
  EXPECT_TRUE(fs::is_symlink(game_ / "Data"));
  // Read by the path on the other disk, which proves that the bytes went through the link.
  EXPECT_TRUE(read_file(disk / "common.MPQ") == common_);

  // One file is altered and the other removed, so the repair has to deal with both kinds of damage
  // behind the link.
  write_file(disk / "common.MPQ", "damaged");
  fs::remove(disk / "enUS" / "locale-enUS.MPQ");
  const CliRun repair = run("repair_client");
  const json payload = final_payload(repair);
  ASSERT_EQ(payload.size(), 2u) << repair.out << repair.err;
  ASSERT_EQ(payload[0], true) << payload;
  // Four entries are published, but the folder entry "Data/" is not counted as a file.
  EXPECT_EQ(payload[1]["checkedFiles"], 3);
  EXPECT_EQ(payload[1]["repairedFiles"], json::array({"Data/common.MPQ", "Data/enUS/locale-enUS.MPQ"}));
  EXPECT_TRUE(fs::is_symlink(game_ / "Data"));
  EXPECT_TRUE(read_file(disk / "common.MPQ") == common_);
  EXPECT_TRUE(read_file(disk / "enUS" / "locale-enUS.MPQ") == locale_);
}

TEST_F(GameFolderOwnership, AClientCopiedInAfterAFailedFirstDownloadLaunchesAndRepairs) {
  // The descriptor names an archive the CDN does not have yet: the first download fails and leaves
  // its download-kind marker.
  cdn_.put("client/client.json", json{{"file", "client/client.zip"}}.dump());
  const CliRun failed = run("download_full_client");
  const json first = final_payload(failed);
  ASSERT_TRUE(first.is_array() && first[0] == false) << failed.out << failed.err;
  ASSERT_TRUE(fs::exists(game_ / "Cache" / "WL" / "client.zip.manifest"));

  // The player copies a complete client in.
  write_file(game_ / "Wow.exe", "MZ");
  write_file(game_ / "Data" / "common.MPQ", common_);
  // From here on the descriptor leads to a real archive, which the repair at the end needs to
  // compare with.
  publish_client({{.name = "Wow.exe", .data = "MZ"}, {.name = "Data/common.MPQ", .data = common_}});

  const json info = run("get_app_info").result();
  EXPECT_EQ(info["wow_installed"], true);
  // The marker of the failed download may still be there; with Wow.exe present it must not count
  // as an interrupted installation.
  EXPECT_EQ(info["client_install_interrupted"], false);

  // launch_wow is called directly with a fake platform, which records the start instead of running
  // the two-byte "MZ" file. With windows set, the program recorded is Wow.exe itself and not Wine.
  FakePlatform platform;
  platform.windows = true;
  platform.exe_path = game_ / "wow-frostmarch-launcher.exe";
  const Status launched = launch_wow(platform);
  ASSERT_TRUE(launched) << launched.error();
  ASSERT_EQ(platform.spawns().size(), 1u);
  EXPECT_EQ(platform.spawns()[0].program, game_ / "Wow.exe");

  const CliRun repair = run("repair_client");
  const json repaired = final_payload(repair);
  EXPECT_TRUE(repaired.is_array() && repaired[0] == true) << repair.out << repair.err;
}

}  // namespace
}  // namespace frostmarch
