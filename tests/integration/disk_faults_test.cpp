// Writes that the system refuses part-way (a file-size limit here, as a FAT32 drive has; a full
// disk behaves alike): the player gets the system's text, and no game file is left empty or half
// written.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/system_failure.hpp"

#include "support/cli_runner.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "support/zip_writer.hpp"

namespace frostmarch {
namespace {

using namespace frostmarch::testing;
using nlohmann::json;

class DiskFaults : public ::testing::Test {
 protected:
  CliRun run(const std::vector<std::string>& command, std::uint64_t file_size_limit) {
    std::vector<std::string> args{"--game-dir", game_.path().string()};
    args.insert(args.end(), command.begin(), command.end());
    return run_cli(args, {.env = {{"WOW_LAUNCHER_CDN", cdn_.base_url()}, {"WOW_LAUNCHER_REALMLIST", "10.1.2.3"}},
                          .file_size_limit = file_size_limit});
  }

  NginxCdn cdn_;
  TempFolder game_;
};

TEST_F(DiskFaults, ADownloadBeyondTheFileSizeLimitEndsWithTheSystemsText) {
  const std::string archive = make_zip({{.name = "Wow.exe", .data = patterned_bytes(1 << 20)}});
  cdn_.put("client/client.zip", archive);
  cdn_.put("client/client.json", json{{"file", "client/client.zip"}, {"sizeBytes", archive.size()}}.dump());

  const CliRun outcome = run({"download_full_client"}, 64 * 1024);
  EXPECT_EQ(outcome.exit_code, 1) << outcome.out << outcome.err;  // not killed by a signal
  ASSERT_FALSE(outcome.lines.empty());
  const std::string archive_path = (game_.path() / "Cache" / "WL" / "client.zip").string();
  // Not a full disk: freeing space would not help.
  EXPECT_EQ(outcome.lines.back(),
            (json{{"event", "download-full-client-done"},
                  {"payload", {false, archive_path + ": " + errno_failure(EFBIG).message, "failed", archive_path}}}));
}

TEST_F(DiskFaults, RealmListsKeepTheirOldContentWhenTheNewOneCannotBeWritten) {
  const std::string old_content = "set realmlist old\r\n";
  for (const char* folder : {"Data", "Data/enUS", "Data/enGB"}) write_file(game_ / folder / "realmlist.wtf", old_content);
  write_file(game_ / "WTF/Config.wtf", "SET gxWindow \"1\"\r\n");
  write_file(game_ / "Wow.exe", "#!/bin/sh\n");
  std::filesystem::permissions(game_ / "Wow.exe", std::filesystem::perms::owner_all);

  (void)run({"launch_wow"}, old_content.size());  // the new content, 25 bytes, does not fit
  for (const char* folder : {"Data", "Data/enUS", "Data/enGB"}) {
    EXPECT_EQ(read_file(game_ / folder / "realmlist.wtf"), old_content) << folder;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(game_ / folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << folder << ": no temporary file is left";
  }

  (void)run({"launch_wow"}, 1 << 20);
  EXPECT_EQ(read_file(game_ / "Data/enUS/realmlist.wtf"), "set realmlist 10.1.2.3\r\n");
}

}  // namespace
}  // namespace frostmarch
