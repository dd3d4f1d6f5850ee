// The client installation through frostmarch-cli, the way a user's launcher runs it: real process,
// real nginx over TLS, the archive on disk surviving an abrupt end of the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "build_config.hpp"
#include "support/cli_process.hpp"
#include "support/cli_runner.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "support/zip_writer.hpp"

namespace frostmarch {
namespace {

using namespace frostmarch::testing;
using nlohmann::json;

class CliClientInstall : public ::testing::Test {
 protected:
  explicit CliClientInstall(const std::string& limit_rate = "") : cdn_(limit_rate) {
    std::filesystem::create_directories(game_);
    ::setenv("WOW_LAUNCHER_CDN", cdn_.base_url().c_str(), 1);
    ::setenv("WOW_LAUNCHER_REALMLIST", "10.1.2.3", 1);
  }
  ~CliClientInstall() override {
    ::unsetenv("WOW_LAUNCHER_CDN");
    ::unsetenv("WOW_LAUNCHER_REALMLIST");
  }

  void publish(const std::string& archive, const std::string& sha256) {
    cdn_.put("client/client.zip", archive);
    cdn_.put("client/client.json", json{{"file", "client/client.zip"}, {"sizeBytes", archive.size()}, {"sha256", sha256}}.dump());
  }

  std::vector<std::string> download_command() const { return {"--game-dir", game_.string(), "download_full_client"}; }
  CliRun run_download() const {
    return run_cli(download_command(), {.env = {{"WOW_LAUNCHER_CDN", cdn_.base_url()}, {"WOW_LAUNCHER_REALMLIST", "10.1.2.3"}}});
  }
  std::filesystem::path archive_path() const { return game_ / "Cache" / "WL" / "client.zip"; }
  std::filesystem::path marker_path() const { return game_ / "Cache" / "WL" / "client.zip.manifest"; }

  NginxCdn cdn_;
  TempFolder dir_;
  std::filesystem::path game_ = dir_.path() / "game";
};

TEST_F(CliClientInstall, InstallsTheClient) {
  const std::string wow = patterned_bytes(400'000);
  const std::string archive = make_zip({{.name = "Wow.exe", .data = wow, .method = 8}, {.name = "Data/", .data = ""}});
  publish(archive, sha256_of(archive));

  const CliRun run = run_download();
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.front(), (json{{"result", nullptr}}));
  EXPECT_EQ(run.lines.back(), (json{{"event", "download-full-client-done"}, {"payload", {true, nullptr}}}));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(read_file(game_ / "Wow.exe"), wow);
  EXPECT_EQ(read_file(game_ / "Data" / "realmlist.wtf"), "set realmlist 10.1.2.3\r\n");
  EXPECT_FALSE(std::filesystem::exists(archive_path()));
  EXPECT_FALSE(std::filesystem::exists(marker_path()));

  const CliRun again = run_download();
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.lines, (std::vector<json>{{{"error", "WoW is already installed. Use Update to get patches."}}}));
}

// Whoever helps the player reads the log: a download the server cannot serve leaves there the
// launcher's own text of the failure and its kind, beside the command that started it. The log is
// read back as the player hands it over, through the diagnostics, which works alike for the Windows
// CLI under Wine (whose profile folder Wine decides).
TEST_F(CliClientInstall, AFailedDownloadLeavesItsRawTextAndKindInThePlayersLog) {
  cdn_.put("client/client.json", json{{"file", "client/client.zip"}, {"sizeBytes", 1000}}.dump());  // no archive: 404
  const CliOptions options{.env = {{"WOW_LAUNCHER_CDN", cdn_.base_url()}, {"XDG_STATE_HOME", (dir_.path() / "state").string()}}};
  const CliRun run = run_cli(download_command(), options);
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_FALSE(run.lines.empty());
  const json payload = run.lines.back()["payload"];
  ASSERT_EQ(payload.size(), 4u) << run.out;
  EXPECT_EQ(payload[2], "not-found");
  const std::string raw_text = payload[1].get<std::string>();
  EXPECT_NE(raw_text.find("404 Not Found"), std::string::npos) << raw_text;
  // The place is the address asked for (the Windows CLI under Wine names the CDN's host its own way).
  const std::string place = payload[3].get<std::string>();
  EXPECT_TRUE(place.ends_with("/wow-updates/client/client.zip")) << place;
  EXPECT_NE(raw_text.find(place), std::string::npos) << raw_text;

  const CliRun diagnostics = run_cli({"--game-dir", game_.string(), "get_diagnostics"}, options);
  ASSERT_EQ(diagnostics.exit_code, 0) << diagnostics.out << diagnostics.err;
  const std::string text = diagnostics.result().get<std::string>();
  EXPECT_TRUE(text.starts_with("WoW Frostmarch Launcher " + std::string(build::kLauncherVersion) + "\n")) << text;
  EXPECT_NE(text.find("\nLog folder: "), std::string::npos) << text;
  EXPECT_NE(text.find("info: frostmarch-cli: WoW Frostmarch Launcher " + std::string(build::kLauncherVersion) + " started on "),
            std::string::npos) << text;
  // (The Windows CLI under Wine names the folder and the CDN in its own way.)
  EXPECT_NE(text.find("info: game folder "), std::string::npos) << text;
  EXPECT_NE(text.find("info: configuration: built-in defaults, WOW_LAUNCHER_CDN; CDN https://"), std::string::npos) << text;
  EXPECT_NE(text.find("info: command download_full_client started\n"), std::string::npos) << text;
  EXPECT_NE(text.find("error: job download-full-client-done failed (not-found): " + raw_text + "\n"), std::string::npos) << text;
}

TEST_F(CliClientInstall, DigestMismatchDeletesTheArchiveAndKeepsTheMarker) {
  const std::string archive = make_zip({{.name = "Wow.exe", .data = "MZ"}});
  const std::string expected = std::string(64, 'A');
  publish(archive, expected);

  const CliRun run = run_download();
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back()["payload"],
            json::array({false, "Client zip SHA256 mismatch: expected " + expected + " got " + sha256_of(archive), "damaged"}));
  EXPECT_FALSE(std::filesystem::exists(archive_path()));
  EXPECT_EQ(read_file(marker_path()), "full");
  EXPECT_FALSE(std::filesystem::exists(game_ / "Wow.exe"));
}

TEST_F(CliClientInstall, AnArchiveNamingADeviceIsRefusedWithNothingUnpacked) {
  const std::string archive =
      make_zip({{.name = "Data/a.txt", .data = "a"}, {.name = "CON", .data = "to the console"}, {.name = "Wow.exe", .data = "MZ"}});
  publish(archive, sha256_of(archive));

  const CliRun run = run_download();
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_FALSE(run.lines.empty()) << run.err;
  EXPECT_EQ(run.lines.back()["event"], "download-full-client-done") << run.out;
  const json done = run.lines.back()["payload"];
  EXPECT_EQ(done[0], false) << run.out;
  EXPECT_EQ(done[1], "The server's client archive cannot be installed: the entry \"CON\": \"CON\" is a name Windows keeps "
                     "for a device; the archive is at fault, not your disk, so trying again will not help. Please tell "
                     "the server's staff.");
  EXPECT_FALSE(std::filesystem::exists(game_ / "Data"));
  EXPECT_FALSE(std::filesystem::exists(game_ / "Wow.exe"));
  EXPECT_TRUE(std::filesystem::exists(archive_path()));
  EXPECT_EQ(read_file(marker_path()), "full");
}

// The CDN sends at most 4 MB/s per connection, so the process can be stopped part-way; the launcher
// uses one connection or four (config.json's downloadConnections).
class CliClientInstallThrottled : public CliClientInstall, public ::testing::WithParamInterface<unsigned> {
 protected:
  CliClientInstallThrottled() : CliClientInstall("4m") {
    write_file(game_ / "config.json", json{{"downloadConnections", GetParam()}}.dump());
  }
};

// The bytes of the archive that are on disk and final: the whole file for one connection, the
// finished part of each segment (from its record) for several.
std::uint64_t kept_bytes(const std::filesystem::path& archive) {
  const auto record = archive.parent_path() / "client.zip.segments";
  if (!std::filesystem::exists(record)) return std::filesystem::file_size(archive);
  std::uint64_t kept = 0;
  const json segments = json::parse(read_file(record))["segments"];
  for (const auto& segment : segments) {
    kept += segment[1].get<std::uint64_t>() - segment[0].get<std::uint64_t>();
  }
  return kept;
}

TEST_P(CliClientInstallThrottled, AKilledDownloadResumesEverySegmentFromTheBytesOnDisk) {
  // About four seconds of transfer whatever the number of connections.
  const std::string wow = patterned_bytes(16'000'000 * GetParam());
  const std::string archive = make_zip({{.name = "Wow.exe", .data = wow}});
  publish(archive, sha256_of(archive));

  {
    CliProcess first(download_command());
    // Looked at on disk, not in the events, which a busy machine may print late. Several
    // connections record their progress a few times a second.
    while (auto line = first.next_line()) {
      if (line->value("event", "") == "client-download-progress" && std::filesystem::exists(archive_path()) &&
          kept_bytes(archive_path()) >= 1'000'000) {
        break;
      }
    }
    first.kill();
    EXPECT_EQ(first.wait(), 128 + SIGKILL);

  }
  const auto kept = kept_bytes(archive_path());
  ASSERT_GE(kept, 1'000'000u);
  ASSERT_LT(kept, archive.size());
  EXPECT_EQ(std::filesystem::exists(game_ / "Cache" / "WL" / "client.zip.segments"), GetParam() > 1);
  if (GetParam() == 1) {
    EXPECT_EQ(read_file(archive_path()), archive.substr(0, kept));
  }
  // nginx logs the killed run's requests once it notices their connections closed: wait until it
  // has logged at least the probe and one per connection, and then nothing more for a moment.
  auto archive_requests = [this] {
    const auto lines = cdn_.requests();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("client.zip") != std::string::npos; });
  };
  const long first_run_requests = GetParam() > 1 ? GetParam() + 1 : 1;
  for (long i = 0, seen = -1; i < 50; ++i) {
    const long now = archive_requests();
    if (now >= first_run_requests && now == seen) break;
    seen = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const std::size_t requests_before = cdn_.requests().size();

  const CliRun second = run_download();
  EXPECT_EQ(second.exit_code, 0);
  ASSERT_FALSE(second.lines.empty());
  EXPECT_EQ(second.lines.back()["payload"], json::array({true, nullptr}));
  // The resumed run announces the bytes kept, and fetches only what was missing.
  for (const auto& line : second.lines) {
    if (line.value("event", "") == "client-download-progress") {
      EXPECT_EQ(line["payload"]["bytesDownloaded"], kept);
      break;
    }
  }
  std::uint64_t fetched = 0;
  const auto requests = cdn_.requests();
  for (std::size_t i = requests_before; i < requests.size(); ++i) {
    if (requests[i].find("client.zip") == std::string::npos) continue;
    const auto status_end = requests[i].find("\" ", requests[i].find("HTTP/"));
    fetched += std::stoull(requests[i].substr(requests[i].find(' ', status_end + 2) + 1));
  }
  EXPECT_LE(fetched, archive.size() - kept + 1024 * GetParam()) << "every segment continued where it stopped";
  // The digest over the resumed archive matched, and the unpacked file is the original.
  EXPECT_EQ(read_file(game_ / "Wow.exe"), wow);
  EXPECT_FALSE(std::filesystem::exists(game_ / "Cache" / "WL" / "client.zip.segments"));
}

INSTANTIATE_TEST_SUITE_P(OneAndFour, CliClientInstallThrottled, ::testing::Values(1u, 4u),
                         [](const auto& info) { return std::to_string(info.param) + "_connections"; });

}  // namespace
}  // namespace frostmarch
