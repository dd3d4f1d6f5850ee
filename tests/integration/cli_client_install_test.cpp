// The client installation through frostmarch-cli, the way a user's launcher runs it: real process,
// real nginx over TLS, the archive on disk surviving an abrupt end of the process.
#include <gtest/gtest.h>

#include <cstdlib>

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

TEST_F(CliClientInstall, DigestMismatchDeletesTheArchiveAndKeepsTheMarker) {
  const std::string archive = make_zip({{.name = "Wow.exe", .data = "MZ"}});
  const std::string expected = std::string(64, 'A');
  publish(archive, expected);

  const CliRun run = run_download();
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back()["payload"],
            json::array({false, "Client zip SHA256 mismatch: expected " + expected + " got " + sha256_of(archive)}));
  EXPECT_FALSE(std::filesystem::exists(archive_path()));
  EXPECT_EQ(read_file(marker_path()), "full");
  EXPECT_FALSE(std::filesystem::exists(game_ / "Wow.exe"));
}

// The CDN sends at most 4 MB/s, so the process can be stopped part-way.
class CliClientInstallThrottled : public CliClientInstall {
 protected:
  CliClientInstallThrottled() : CliClientInstall("4m") {}
};

TEST_F(CliClientInstallThrottled, AnInterruptedDownloadResumesFromTheBytesOnDisk) {
  const std::string wow = patterned_bytes(8'000'000);
  const std::string archive = make_zip({{.name = "Wow.exe", .data = wow}});
  publish(archive, sha256_of(archive));

  {
    CliProcess first(download_command());
    while (auto line = first.next_line()) {
      if (line->value("event", "") == "client-download-progress" && (*line)["payload"]["bytesDownloaded"] >= 1'000'000) break;
    }
    first.kill();
    EXPECT_EQ(first.wait(), 128 + SIGKILL);
  }
  const auto kept = std::filesystem::file_size(archive_path());
  ASSERT_GE(kept, 1'000'000u);
  ASSERT_LT(kept, archive.size());
  EXPECT_EQ(read_file(archive_path()), archive.substr(0, kept));

  const CliRun second = run_download();
  EXPECT_EQ(second.exit_code, 0);
  ASSERT_FALSE(second.lines.empty());
  EXPECT_EQ(second.lines.back()["payload"], json::array({true, nullptr}));
  const auto requests = cdn_.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests.back().find("\"bytes=" + std::to_string(kept) + "-\""), std::string::npos) << requests.back();
  // The digest over the resumed archive matched, and the unpacked file is the original.
  EXPECT_EQ(read_file(game_ / "Wow.exe"), wow);
}

}  // namespace
}  // namespace frostmarch
