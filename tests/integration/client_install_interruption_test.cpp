// A client installation stopped part-way by a killed process, a closing launcher, a damaged archive
// or a full disk:
// no file under its real name is ever half-written, the folder does not count as installed, and
// the next download_full_client finishes the job with every file equal to the archive's.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "client_install/client_archive.hpp"

#include "support/cli_process.hpp"
#include "support/cli_runner.hpp"
#include "support/nginx_cdn.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "support/zip_writer.hpp"

namespace frostmarch {
namespace {

using namespace frostmarch::testing;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;

// Wow.exe comes first in the archive but is unpacked last; the other entries in archive order.
std::vector<ZipEntrySpec> client_entries() {
  return {
      {.name = "Wow.exe", .data = "MZ" + patterned_bytes(kMiB, 9)},
      {.name = "Data/", .data = ""},
      {.name = "Data/common.MPQ", .data = patterned_bytes(6 * kMiB, 1)},
      {.name = "Data/expansion.MPQ", .data = patterned_bytes(6 * kMiB, 2)},
      {.name = "Data/enUS/locale-enUS.MPQ", .data = patterned_bytes(6 * kMiB, 3)},
      {.name = "Data/patch.MPQ", .data = patterned_bytes(6 * kMiB, 4)},
  };
}

// The file entries in the order they are unpacked.
const std::vector<std::string> kUnpackOrder = {"Data/common.MPQ", "Data/expansion.MPQ", "Data/enUS/locale-enUS.MPQ",
                                               "Data/patch.MPQ", "Wow.exe"};

class ClientInstallInterruption : public ::testing::Test {
 protected:
  ClientInstallInterruption() {
    fs::create_directories(game_);
    ::setenv("WOW_LAUNCHER_CDN", cdn_.base_url().c_str(), 1);
    ::setenv("WOW_LAUNCHER_REALMLIST", "10.1.2.3", 1);
    publish(client_entries());
  }
  ~ClientInstallInterruption() override {
    if (mounted_) ::umount2(game_.c_str(), MNT_DETACH);
    ::unsetenv("WOW_LAUNCHER_CDN");
    ::unsetenv("WOW_LAUNCHER_REALMLIST");
  }

  // Puts an archive of these entries and its descriptor on the CDN.
  void publish(std::vector<ZipEntrySpec> entries) {
    entries_ = std::move(entries);
    archive_ = make_zip(entries_);
    cdn_.put("client/client.zip", archive_);
    cdn_.put("client/client.json", json{{"file", "client/client.zip"}, {"sizeBytes", archive_.size()}}.dump());
  }

  std::vector<std::string> download_command() const { return {"--game-dir", game_.string(), "download_full_client"}; }
  CliRun run_download() const { return run_cli(download_command(), {.env = {{"WOW_LAUNCHER_CDN", cdn_.base_url()}}}); }
  fs::path archive_path() const { return game_ / "Cache" / "WL" / "client.zip"; }

  std::string entry_data(const std::string& name) const {
    for (const auto& entry : entries_) {
      if (entry.name == name) return entry.data;
    }
    return {};
  }

  // After an interruption: every entry is either missing or complete under its real name, Wow.exe
  // is not there yet, and the folder does not count as installed.
  void expect_no_half_install() const {
    for (const auto& name : kUnpackOrder) {
      if (fs::exists(game_ / name)) {
        EXPECT_EQ(read_file(game_ / name), entry_data(name)) << name;
      }
    }
    EXPECT_FALSE(fs::exists(game_ / "Wow.exe"));
    const CliRun info = run_cli({"--game-dir", game_.string(), "get_app_info"});
    EXPECT_EQ(info.result()["wow_installed"], false);
  }

  void expect_installed() const {
    const CliRun run = run_download();
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back()["payload"], json::array({true, nullptr})) << run.out;
    for (const auto& name : kUnpackOrder) EXPECT_EQ(read_file(game_ / name), entry_data(name)) << name;
    EXPECT_FALSE(fs::exists(archive_path()));
    for (const auto& item : fs::recursive_directory_iterator(game_)) {
      EXPECT_EQ(item.path().string().find(".frostmarch-unpacking"), std::string::npos) << item.path();
    }
    const CliRun info = run_cli({"--game-dir", game_.string(), "get_app_info"});
    EXPECT_EQ(info.result()["wow_installed"], true);
  }

  // A small tmpfs as the game folder; false when this process may not mount one.
  bool mount_game_folder(std::size_t bytes, bool read_only = false) {
    const std::string options = "size=" + std::to_string(bytes);
    const unsigned long flags = (mounted_ ? MS_REMOUNT : 0) | (read_only ? MS_RDONLY : 0);
    if (::mount("tmpfs", game_.c_str(), "tmpfs", flags, options.c_str()) != 0) return false;
    mounted_ = true;
    return true;
  }

  NginxCdn cdn_;
  TempFolder dir_;
  fs::path game_ = dir_.path() / "game";
  std::vector<ZipEntrySpec> entries_;
  std::string archive_;
  bool mounted_ = false;
};

TEST_F(ClientInstallInterruption, AKilledUnpackingIsFinishedByTheNextDownload) {
  for (const std::size_t k : {1u, 3u}) {
    SCOPED_TRACE("killed after entry " + std::to_string(k));
    fs::remove_all(game_);
    fs::create_directories(game_);
    {
      CliProcess first(download_command());
      while (auto line = first.next_line()) {
        if (line->value("event", "") == "client-extract-progress" && (*line)["payload"]["currentEntry"] == k + 1) break;
      }
      first.kill();
      first.wait();
    }
    expect_no_half_install();
    expect_installed();
  }
}

// Sets a stop flag when unpacking has finished a given number of entries.
class StopAfterEntries : public EventSink {
 public:
  StopAfterEntries(std::size_t entries, PauseFlag stop) : entries_(entries), stop_(std::move(stop)) {}
  bool deliver(std::string_view name, const json& payload) override {
    if (name == "client-extract-progress" && payload["currentEntry"] == entries_) stop_->store(true);
    return true;
  }

 private:
  std::size_t entries_;
  PauseFlag stop_;
};

TEST_F(ClientInstallInterruption, AStopWhileUnpackingLeavesWhatTheNextDownloadFinishes) {
  const fs::path marker = game_ / "Cache" / "WL" / "client.zip.manifest";
  for (const bool inside_an_entry : {false, true}) {
    SCOPED_TRACE(inside_an_entry ? "stopped inside the first entry" : "stopped after two entries");
    // The first entry's temporary file appears before its first chunk is read: a watcher sets the
    // stop when it sees it, while the entry is written. On a busy machine the entry may be done
    // before the watcher acts; such a round proves nothing and is tried again.
    const auto unpack_and_stop = [&]() {
      fs::remove_all(game_);
      write_file(archive_path(), archive_);
      write_file(marker, "full");
      auto stop = std::make_shared<std::atomic<bool>>(false);
      StopAfterEntries after_two(3, stop);  // the folder entry Data/, then two files
      RecordingEventSink events;
      std::jthread watcher([&](std::stop_token done) {
        const fs::path first_entry_in_progress = game_ / (kUnpackOrder[0] + ".frostmarch-unpacking");
        while (inside_an_entry && !done.stop_requested() && !fs::exists(first_entry_in_progress))
          std::this_thread::yield();
        if (inside_an_entry) stop->store(true);
      });
      const Status outcome =
          extract_client_archive(game_, inside_an_entry ? static_cast<EventSink&>(events) : after_two, stop);
      watcher.request_stop();
      return outcome;
    };
    Status unpacked = unpack_and_stop();
    const auto stop_came_late = [&] { return unpacked || fs::exists(game_ / kUnpackOrder[0]); };
    for (int round = 1; round < 50 && inside_an_entry && stop_came_late(); ++round) unpacked = unpack_and_stop();
    ASSERT_FALSE(unpacked);
    EXPECT_EQ(unpacked.error_kind(), ErrorKind::Paused) << unpacked.error();
    // Two workers unpack at once: the files there are those done when the stop came and at most the
    // one the other worker was finishing; never Wow.exe, which comes only once all others are there.
    const std::size_t done = inside_an_entry ? 0 : 2;
    std::size_t there = 0;
    for (const auto& name : kUnpackOrder) there += fs::exists(game_ / name);
    EXPECT_GE(there, done);
    EXPECT_LE(there, done + 1);
    if (inside_an_entry) EXPECT_FALSE(fs::exists(game_ / kUnpackOrder.front()));
    EXPECT_FALSE(fs::exists(game_ / "Wow.exe"));
    for (const auto& item : fs::recursive_directory_iterator(game_)) {
      EXPECT_EQ(item.path().string().find(".frostmarch-unpacking"), std::string::npos) << item.path();
    }
    // The archive and its marker stay: the page offers to finish, and the next download does.
    EXPECT_EQ(read_file(archive_path()), archive_);
    EXPECT_EQ(read_file(marker), "full");
    const CliRun info =
        run_cli({"--game-dir", game_.string(), "get_app_info"}, {.env = {{"WOW_LAUNCHER_CDN", cdn_.base_url()}}});
    EXPECT_EQ(info.result()["client_install_interrupted"], true) << info.out;
    expect_no_half_install();
    expect_installed();
  }
}

TEST_F(ClientInstallInterruption, ADamagedArchiveIsRemovedAndFetchedAgain) {
  for (const std::size_t k : {0u, 2u}) {
    SCOPED_TRACE("damaged entry " + kUnpackOrder[k]);
    fs::remove_all(game_);
    // The cached archive went bad after its download: one byte of entry k's data differs.
    std::string damaged = archive_;
    const std::string data = entry_data(kUnpackOrder[k]);
    damaged[archive_.find(data.substr(0, 64)) + data.size() / 2] ^= 0x55;
    write_file(archive_path(), damaged);
    write_file(game_ / "Cache" / "WL" / "client.zip.manifest", "full");

    const CliRun run = run_download();
    ASSERT_FALSE(run.lines.empty());
    const json done = run.lines.back()["payload"];
    EXPECT_EQ(done[0], false);
    const std::string text = done[1];
    EXPECT_EQ(text.rfind("Invalid checksum (unpacking " + kUnpackOrder[k] + ")", 0), 0u) << text;
    EXPECT_NE(text.find("start the download again"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(archive_path()));
    EXPECT_FALSE(fs::exists(game_ / kUnpackOrder[k]));
    expect_no_half_install();
    expect_installed();
  }
}

TEST_F(ClientInstallInterruption, AFullDiskStopsCleanlyAndTheNextDownloadFinishes) {
  // Compressed entries: the archive is small, so the room counted before the download (the archive
  // twice) is there, and the disk fills only while the entries are written out.
  std::vector<ZipEntrySpec> entries = client_entries();
  for (auto& entry : entries) {
    if (entry.name.ends_with(".MPQ")) {
      std::string block = patterned_bytes(16 * 1024, static_cast<std::uint32_t>(entry.name.size()));
      entry.data.clear();
      while (entry.data.size() < 6 * kMiB) entry.data += block;
      entry.method = 8;
    }
  }
  publish(std::move(entries));
  ASSERT_LT(archive_.size(), 2 * kMiB);

  for (const std::size_t k : {0u, 2u}) {
    SCOPED_TRACE("disk full at entry " + kUnpackOrder[k]);
    fs::remove_all(game_ / "Cache");
    fs::remove_all(game_ / "Data");
    // Room for the archive and the entries before k, not for entry k.
    if (!mount_game_folder(archive_.size() + k * 6 * kMiB + 2 * kMiB)) {
      GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                   << "); run the tests as root to try a full disk";
    }
    const CliRun run = run_download();
    ASSERT_FALSE(run.lines.empty());
    ASSERT_TRUE(run.lines.back().contains("payload")) << run.out;
    const json done = run.lines.back()["payload"];
    EXPECT_EQ(done[0], false);
    const std::string text = done[1];
    // Two workers write at once, so the disk can fill while the entry before k is still being
    // written: the entry named is the one whose write the disk refused first.
    const auto names = [&](const std::string& entry) {
      return text.starts_with("No space left on device (unpacking " + entry + ")");
    };
    const std::size_t first_possible = k == 0 ? 0 : k - 1;
    EXPECT_TRUE(std::any_of(kUnpackOrder.begin() + first_possible, kUnpackOrder.end(), names)) << text;
    EXPECT_NE(text.find("Free some disk space"), std::string::npos) << text;
    EXPECT_EQ(done[2], "disk-full");
    EXPECT_EQ(read_file(archive_path()), archive_);
    expect_no_half_install();

    ASSERT_TRUE(mount_game_folder(archive_.size() + 32 * kMiB));  // the player made room
    expect_installed();
    fs::remove(game_ / "Wow.exe");
  }
}

TEST_F(ClientInstallInterruption, AReadOnlyGameFolderIsToldBeforeTheDownloadIsAskedFor) {
  if (!mount_game_folder(archive_.size() * 3) || !mount_game_folder(archive_.size() * 3, true)) {
    GTEST_SKIP() << "cannot mount a read-only tmpfs here (" << std::strerror(errno) << "); run the tests as root";
  }
  const auto space = [&] {
    return run_cli({"--game-dir", game_.string(), "get_install_space"}, {.env = {{"WOW_LAUNCHER_CDN", cdn_.base_url()}}});
  };
  // The page tells the player from the kind the system's answer gives (no permission) before any click.
  const CliRun refused = space();
  EXPECT_EQ(refused.error(), game_.string() + ": " + std::strerror(EROFS)) << refused.out;

  ASSERT_TRUE(mount_game_folder(archive_.size() * 3));  // the player made the folder writable
  const CliRun allowed = space();
  EXPECT_EQ(allowed.result()["archive_bytes"], archive_.size()) << allowed.out;
  EXPECT_EQ(fs::directory_iterator(game_), fs::directory_iterator()) << "the question leaves nothing behind";
}

TEST_F(ClientInstallInterruption, ADriveTooSmallForTheGameIsRefusedBeforeTheDownload) {
  // Room for the archive, not for the archive and the files unpacked from it.
  if (!mount_game_folder(archive_.size() + 2 * kMiB)) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); run the tests as root to try a small drive";
  }
  const CliRun run = run_download();
  const std::string text = run.error();
  EXPECT_EQ(text.rfind("Not enough free space for the game in " + game_.string(), 0), 0u) << run.out;
  EXPECT_NE(text.find("Free some space"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(archive_path()));
  expect_no_half_install();

  ASSERT_TRUE(mount_game_folder(archive_.size() * 3));  // the player made room
  expect_installed();
}

}  // namespace
}  // namespace frostmarch
