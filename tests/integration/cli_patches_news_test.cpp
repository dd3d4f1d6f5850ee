// The launcher-state commands through frostmarch-cli against nginx: the page's start-up calls, then
// a patch run with its events on stdout.
#include <gtest/gtest.h>

#include "support/cli_runner.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using nlohmann::json;
using testing::read_file;
using testing::write_file;

TEST(CliLauncherState, StartUpCallsAndAPatchRunAgainstTheCdn) {
  testing::NginxCdn cdn;
  testing::TempFolder game;
  write_file(game / "Wow.exe", "MZ");
  write_file(game / "Data" / "patch-1.MPQ", "installed earlier");
  cdn.put("version.json", R"({"versions":[{"version":"3.3.5-2","files":[
      {"name":"client/patch-1.MPQ"},{"name":"client/enGB/patch-enGB-2.MPQ"}]}]})");
  cdn.put("client/enGB/patch-enGB-2.MPQ", "0123456789");
  cdn.put("launcher/latest.json", R"({"version":"1.0.0","file":"launcher/x"})");
  cdn.put("news/news.md", "# Realm news\n");

  testing::CliOptions options;
  options.env["WOW_LAUNCHER_CDN"] = cdn.base_url();
  const auto run = [&](const std::string& command) {
    return testing::run_cli({"--game-dir", game.path().string(), command}, options);
  };

  const auto info = run("get_app_info");
  ASSERT_EQ(info.exit_code, 0) << info.out << info.err;
  EXPECT_EQ(info.result()["patch_update_available"], true);
  EXPECT_EQ(info.result()["patch_latest_version"], "3.3.5-2");
  EXPECT_EQ(info.result()["wow_installed"], true);

  EXPECT_EQ(run("check_launcher_update").result(),
            json::parse(R"({"available":false,"file":"launcher/x","remote_version":"1.0.0"})"));
  EXPECT_EQ(run("get_news").result(), "# Realm news\n");
  const auto no_update = run("perform_launcher_update");
  EXPECT_EQ(no_update.exit_code, 1);
  EXPECT_EQ(no_update.error(), "No update available.");

  const auto install = run("install_patches");
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  EXPECT_EQ(install.lines, (std::vector<json>{
                               json::parse(R"({"result":null})"),
                               json::parse(R"({"event":"patch-progress","payload":{"bytesDownloaded":10,
                                   "cumulativeBytes":10,"fileCount":1,"fileIndex":0,
                                   "fileName":"client/enGB/patch-enGB-2.MPQ","totalBytes":10}})"),
                               json::parse(R"({"event":"patch-install-done","payload":[true,null]})"),
                           }));
  EXPECT_EQ(read_file(game / "Data" / "enGB" / "patch-enGB-2.MPQ"), "0123456789");

  const auto after = run("get_app_info");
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
  for (const char* name : {"client/patch-3.MPQ", "client/x.MPQ", "client/patch-4.MPQ"}) cdn.put(name, "bytes");

  testing::CliOptions options;
  options.env["WOW_LAUNCHER_CDN"] = cdn.base_url();
  const auto install = testing::run_cli({"--game-dir", game.path().string(), "install_patches"}, options);
  ASSERT_FALSE(install.lines.empty()) << install.err;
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
  EXPECT_EQ(cdn.request_log().find("client/x.MPQ"), std::string::npos);
}

}  // namespace
}  // namespace frostmarch
