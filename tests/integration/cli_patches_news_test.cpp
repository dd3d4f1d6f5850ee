// The launcher-state commands through frostmarch-cli against nginx: the page's start-up calls, then
// a patch run with its events on stdout.
#include <gtest/gtest.h>

#include "support/cli_runner.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "support/zstd_delta.hpp"

namespace frostmarch {
namespace {

using nlohmann::json;
using testing::read_file;
using testing::write_file;

// One CDN and one game folder serve the whole sequence, so the order matters: the update must be
// seen as available before install_patches and as done after it.
TEST(CliLauncherState, StartUpCallsAndAPatchRunAgainstTheCdn) {
  testing::NginxCdn cdn;
  testing::TempFolder game;
  write_file(game / "Wow.exe", "MZ");
  // The patch list gives no size or hash for this file, so its presence is enough to count as
  // installed. It is not put on the CDN either, so trying to fetch it would fail the run.
  write_file(game / "Data" / "patch-1.MPQ", "installed earlier");
  cdn.put("version.json", R"({"versions":[{"version":"3.3.5-2","files":[
      {"name":"client/patch-1.MPQ"},{"name":"client/enGB/patch-enGB-2.MPQ"}]}]})");
  cdn.put("client/enGB/patch-enGB-2.MPQ", "0123456789");
  cdn.put("launcher/latest.json", R"({"version":"1.0.0","file":"launcher/x"})");
  cdn.put("news/news.md", "# Realm news\n");

  testing::CliOptions options;
  options.env["WOW_LAUNCHER_CDN"] = cdn.base_url();
  // Each call is a separate process, so what one command leaves for the next has to be on disk.
  const auto run = [&](const std::string& command) {
    return testing::run_cli({"--game-dir", game.path().string(), command}, options);
  };

  const auto info = run("get_app_info");
  ASSERT_EQ(info.exit_code, 0) << info.out << info.err;
  EXPECT_EQ(info.result()["patch_update_available"], true);
  EXPECT_EQ(info.result()["patch_latest_version"], "3.3.5-2");
  EXPECT_EQ(info.result()["wow_installed"], true);

  // The version on the CDN is not an update for this launcher, yet the file and version are still
  // reported. perform_launcher_update below then refuses for the same reason.
  EXPECT_EQ(run("check_launcher_update").result(),
            json::parse(R"({"available":false,"file":"launcher/x","remote_version":"1.0.0"})"));
  EXPECT_EQ(run("get_news").result(), "# Realm news\n");
  const auto no_update = run("perform_launcher_update");
  EXPECT_EQ(no_update.exit_code, 1);
  EXPECT_EQ(no_update.error(), "No update available.");

  const auto install = run("install_patches");
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  // The full output is compared, so an extra event fails as well. The command's result comes first
  // and the events follow; fileCount is 1 because only the missing patch is fetched, and its ten
  // bytes make every byte count 10.
  EXPECT_EQ(install.lines, (std::vector<json>{
                               json::parse(R"({"result":null})"),
                               json::parse(R"({"event":"patch-progress","payload":{"bytesDownloaded":10,
                                   "cumulativeBytes":10,"fileCount":1,"fileIndex":0,
                                   "fileName":"client/enGB/patch-enGB-2.MPQ","totalBytes":10}})"),
                               json::parse(R"({"event":"patch-install-done","payload":[true,null]})"),
                           }));
  // Without a dest in the list, the leading client/ becomes Data/ and the language folder is kept.
  EXPECT_EQ(read_file(game / "Data" / "enGB" / "patch-enGB-2.MPQ"), "0123456789");

  const auto after = run("get_app_info");
  // The installed version was recorded by the earlier process. With nothing left to install, the
  // latest version is null, not a repeat of the same number.
  EXPECT_EQ(after.result()["client_version"], "3.3.5-2");
  EXPECT_EQ(after.result()["patch_update_available"], false);
  EXPECT_EQ(after.result()["patch_latest_version"], nullptr);
}

// Under Wine, a patch written to aux.txt or Data/com1.MPQ would go to a device and the run would
// never end; every system refuses those places alike and installs the rest.
TEST(CliLauncherState, APatchRunRefusesPlacesNamedLikeDevicesAndInstallsTheRest) {
  testing::NginxCdn cdn;
  testing::TempFolder game;
  write_file(game / "Wow.exe", "MZ");
  cdn.put("version.json", R"({"versions":[{"version":"4","files":[
      {"name":"client/patch-3.MPQ","dest":"aux.txt"},{"name":"client/x.MPQ","dest":"Data/com1.MPQ"},
      {"name":"client/patch-4.MPQ"}]}]})");
  // All three files can be downloaded, so the missing ones can only be due to the refusal of their
  // places.
  for (const char* name : {"client/patch-3.MPQ", "client/x.MPQ", "client/patch-4.MPQ"}) cdn.put(name, "bytes");

  testing::CliOptions options;
  options.env["WOW_LAUNCHER_CDN"] = cdn.base_url();
  const auto install = testing::run_cli({"--game-dir", game.path().string(), "install_patches"}, options);
  // back() on an empty vector is undefined, so the test must stop here if the CLI printed nothing.
  ASSERT_FALSE(install.lines.empty()) << install.err;
  // A failed run reports false, one text naming each refused file, and a third element for the
  // kind of fault; a successful run's payload has just two elements.
  EXPECT_EQ(install.lines.back(),
            (json{{"event", "patch-install-done"},
                  {"payload",
                   {false,
                    "The patch file \"client/patch-3.MPQ\": its place \"aux.txt\" is refused: \"aux.txt\" is a name "
                    "Windows keeps for a device; it was not installed. The patch file \"client/x.MPQ\": its place "
                    "\"Data/com1.MPQ\" is refused: \"com1.MPQ\" is a name Windows keeps for a device; it was not "
                    "installed. The server's patch list is at fault, not your computer; please tell the server's staff. "
                    "The other files of the update are in place and the game can be launched.",
                    "server-fault"}}}))
      << install.out;
  EXPECT_EQ(read_file(game / "Data" / "patch-4.MPQ"), "bytes");
  EXPECT_FALSE(std::filesystem::exists(game / "aux.txt"));
  EXPECT_FALSE(std::filesystem::exists(game / "Data" / "com1.MPQ"));
  // The refusal comes before the download, so the server never saw a request for this file.
  EXPECT_EQ(cdn.request_log().find("client/x.MPQ"), std::string::npos);
}

// A patch file changed in place reaches the folder by its delta; a delta that cannot be used
// leaves the whole file to come instead. On Windows the rebuild maps files its own way.
TEST(CliLauncherState, APatchRunRebuildsAChangedFileFromItsDeltaOrFetchesItWhole) {
  const std::string before = testing::patterned_bytes(3 * 1024 * 1024, 1);
  std::string after = before;
  // The insertion in the middle shifts the second half by 200 KiB, so the old bytes there are
  // reusable only at a different offset. The new size is 3,145,728 + 204,800 = 3,350,528 bytes.
  after.insert(after.size() / 2, testing::patterned_bytes(200 * 1024, 2));
  const std::string delta = testing::make_zstd_delta(before, after);
  struct Row {
    const char* what;
    std::string served;  // the delta object as served
    bool by_delta;
  };
  // The second row serves only the first half of the delta, while the list below still gives the
  // size and hash of the whole one.
  const Row rows[] = {{"a delta that applies", delta, true}, {"a damaged delta", delta.substr(0, delta.size() / 2), false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testing::NginxCdn cdn;
    testing::TempFolder game;
    write_file(game / "Wow.exe", "MZ");
    write_file(game / "Data" / "patch-4.MPQ", before);
    const std::string key = "patches/2/patch-4.MPQ";
    // The delta's name carries the first 16 hex digits of the old file's hash, which ties it to
    // the one version it can be applied to.
    const std::string delta_key = key + ".from-" + testing::sha256_of(before).substr(0, 16) + ".zst";
    const json file = {{"name", key},
                       {"dest", "Data/patch-4.MPQ"},
                       {"size", after.size()},
                       {"sha256", testing::sha256_of(after)},
                       {"deltas", {{{"from_sha256", testing::sha256_of(before)},
                                    {"name", delta_key},
                                    {"size", delta.size()},
                                    {"sha256", testing::sha256_of(delta)}}}}};
    cdn.put("version.json", json{{"versions", {{{"version", "2"}, {"files", {file}}}}}}.dump());
    cdn.put(delta_key, row.served);
    // The whole file is offered only when the delta is damaged. In the first row a fallback would
    // find nothing to fetch, so success proves that the delta was used.
    if (!row.by_delta) cdn.put(key, after);

    testing::CliOptions options;
    options.env["WOW_LAUNCHER_CDN"] = cdn.base_url();
    const auto install = testing::run_cli({"--game-dir", game.path().string(), "install_patches"}, options);
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    // There must be a result, at least one progress event and the final event, or the indexes used
    // below would be out of range.
    ASSERT_GE(install.lines.size(), 3u) << install.out;
    EXPECT_EQ(install.lines.back(), json::parse(R"({"event":"patch-install-done","payload":[true,null]})"));
    EXPECT_EQ(install.lines[1]["payload"]["delta"], true);
    // The entry before last is the final progress event. After a fallback it has no delta key and
    // counts the whole file's bytes instead of the delta's.
    const json last_progress = install.lines[install.lines.size() - 2]["payload"];
    EXPECT_EQ(last_progress.contains("delta"), row.by_delta);
    EXPECT_EQ(last_progress["bytesDownloaded"], row.by_delta ? delta.size() : after.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing more than 3 MiB of bytes, as
    // EXPECT_EQ would.
    EXPECT_TRUE(read_file(game / "Data" / "patch-4.MPQ") == after);
    EXPECT_FALSE(std::filesystem::exists(game / "Data" / "patch-4.MPQ.rebuild.part"));
  }
}

}  // namespace
}  // namespace frostmarch
