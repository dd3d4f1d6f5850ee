// Two launchers on one game folder (two command-line runs, or a window and the command-line tool):
// whichever starts writing first holds the folder, the other is refused at once with its feature's
// busy text and changes nothing, and the files end byte-exact. A holder killed outright leaves the
// folder free.
#include <gtest/gtest.h>

#include "app/command_table.hpp"
#include "commands/workers.hpp"
#include "support/call_command.hpp"
#include "support/cli_process.hpp"
#include "support/cli_runner.hpp"
#include "support/fake_platform.hpp"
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

// A work that runs for seconds against a CDN capped at 1 MiB/s: long enough for a second launcher
// to start and be refused while the first one writes.
struct Work {
  const char* label;
  const char* command;
  const char* progress_event;
  const char* done_event;
  const char* busy_text;
  fs::path file;  // relative to the game folder, byte-exact at the end
};

const Work kWorks[] = {
    {"patches", "install_patches", "patch-progress", "patch-install-done", "The game is already being updated.",
     fs::path("Data") / "patch-4.MPQ"},
    {"client download", "download_full_client", "client-download-progress", "download-full-client-done",
     "A client download is already running. Wait for it to finish or pause it first.", fs::path("Data") / "common.MPQ"},
};

class OneWriter : public ::testing::Test {
 protected:
  OneWriter() {
    fs::create_directories(game_);
    cdn_.put("version.json", R"({"versions":[{"version":"3.3.5-4","files":[{"name":"client/patch-4.MPQ"}]}]})");
    cdn_.put("client/patch-4.MPQ", patch_);
    cdn_.put("client/client.zip", archive_);
    cdn_.put("client/client.json", json{{"file", "client/client.zip"}, {"sizeBytes", archive_.size()}}.dump());
  }

  // The folder a work starts from: an installed client for patches, an empty folder for a download.
  void prepare(const Work& work) const {
    fs::remove_all(game_);
    fs::create_directories(game_);
    if (std::string_view(work.command) == "install_patches") write_file(game_ / "Wow.exe", "MZ");
  }

  std::string expected(const Work& work) const {
    return std::string_view(work.command) == "install_patches" ? patch_ : client_data_;
  }

  CliOptions cli_options() const { return {.env = {{"WOW_LAUNCHER_CDN", cdn_.base_url()}}}; }
  std::vector<std::string> cli_args(const Work& work) const { return {"--game-dir", game_.string(), work.command}; }

  // Starts the work in a CLI process and returns once it has written its first bytes.
  std::unique_ptr<CliProcess> start_writing(const Work& work) const {
    ::setenv("WOW_LAUNCHER_CDN", cdn_.base_url().c_str(), 1);
    auto first = std::make_unique<CliProcess>(cli_args(work));
    ::unsetenv("WOW_LAUNCHER_CDN");
    while (auto line = first->next_line()) {
      if (line->value("event", "") == work.progress_event) break;
    }
    return first;
  }

  // The rest of a CLI process's output: its final event's payload.
  static json final_payload(CliProcess& process, const Work& work) {
    json payload;
    while (auto line = process.next_line()) {
      if (line->value("event", "") == work.done_event) payload = (*line)["payload"];
    }
    return payload;
  }

  NginxCdn cdn_{"1m"};
  TempFolder dir_;
  fs::path game_ = dir_.path() / "game";
  std::string patch_ = patterned_bytes(6 * kMiB, 7);
  std::string client_data_ = patterned_bytes(12 * kMiB, 1);  // over four connections
  std::string archive_ = make_zip({{.name = "Wow.exe", .data = "MZ"}, {.name = "Data/common.MPQ", .data = client_data_}});
};

TEST_F(OneWriter, ASecondCommandLineRunIsRefusedAndTheFilesEndExact) {
  for (const Work& work : kWorks) {
    SCOPED_TRACE(work.label);
    prepare(work);
    auto first = start_writing(work);

    const CliRun second = run_cli(cli_args(work), cli_options());
    EXPECT_EQ(second.exit_code, 1) << second.out << second.err;
    EXPECT_EQ(second.error(), work.busy_text);
    ASSERT_EQ(second.lines.size(), 1u) << second.out;  // no event: nothing was started

    EXPECT_EQ(final_payload(*first, work), json::array({true, nullptr}));
    EXPECT_EQ(first->wait(), 0);
    EXPECT_TRUE(read_file(game_ / work.file) == expected(work)) << "the file is not the CDN's";
  }
}

TEST_F(OneWriter, AWindowBesideACommandLineRunIsRefusedAndTheFilesEndExact) {
  for (const Work& work : kWorks) {
    SCOPED_TRACE(work.label);
    prepare(work);
    auto first = start_writing(work);

    // A launcher window on the folder: the same command table, with job slots of its own.
    FakePlatform platform;
    platform.exe_path = game_ / "wow-frostmarch-launcher";
    auto events = std::make_shared<RecordingEventSink>();
    auto state = std::make_shared<AppState>();
    Workers workers(platform, state);
    const CommandContext window{platform, events, state, workers};
    auto refused = call_command(launcher_commands(), work.command, window);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), work.busy_text);
    EXPECT_EQ(refused.error_kind(), ErrorKind::Busy);
    // The game's settings, written by the window, wait for the folder too.
    auto settings = Dispatcher(launcher_commands())
                        .dispatch("apply_game_settings",
                                  json{{"resolution", "1024x768"}, {"refresh", "60"}, {"windowMode", "windowed"}}, window);
    EXPECT_EQ(settings.outcome.error(), "The game is already being updated.");
    EXPECT_FALSE(fs::exists(game_ / "WTF" / "Config.wtf"));

    EXPECT_EQ(final_payload(*first, work), json::array({true, nullptr}));
    EXPECT_EQ(first->wait(), 0);
    EXPECT_TRUE(read_file(game_ / work.file) == expected(work)) << "the file is not the CDN's";
    EXPECT_TRUE(events->events().empty());
  }
}

TEST_F(OneWriter, AHolderKilledOutrightLeavesTheFolderFree) {
  for (const Work& work : kWorks) {
    SCOPED_TRACE(work.label);
    prepare(work);
    auto first = start_writing(work);
    first->kill();
    first->wait();

    const CliRun next = run_cli(cli_args(work), cli_options());
    ASSERT_FALSE(next.lines.empty()) << next.err;
    EXPECT_EQ(next.lines.back()["payload"], json::array({true, nullptr})) << next.out;
    EXPECT_TRUE(read_file(game_ / work.file) == expected(work)) << "the file is not the CDN's";
  }
}

}  // namespace
}  // namespace frostmarch
