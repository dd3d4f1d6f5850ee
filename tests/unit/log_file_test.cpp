// The player's log file: it keeps to its limits however much is written, reads back newest last,
// and holds each call's name and outcome but never what the call carried (the bridge token among it).
#include "core/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/bridge_call.hpp"
#include "support/fake_platform.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using namespace frostmarch::testing;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
 protected:
  ~LogFileTest() override { close_log_file(); }

  // Every file of the log folder, by name, with its bytes.
  std::map<std::string, std::string> log_files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder_.path())) files[entry.path().filename().string()] = read_file(entry.path());
    return files;
  }

  TempFolder folder_;
};

TEST_F(LogFileTest, RotatesThroughItsFilesAndKeepsEachWithinItsSize) {
  ASSERT_TRUE(open_log_file(folder_.path(), {.file_bytes = 4096, .files = 3}));
  constexpr int kLines = 2000;
  for (int i = 0; i < kLines; ++i) log_note("note " + std::to_string(i) + " " + std::string(60, 'x'));

  const auto files = log_files();
  EXPECT_EQ(files.size(), 3u);
  for (const auto& [name, bytes] : files) {
    EXPECT_THAT(name, ::testing::AnyOf("launcher.log", "launcher.1.log", "launcher.2.log"));
    EXPECT_LE(bytes.size(), 4096u) << name;
  }

  // The newest notes, in the order they were written, reaching back into the previous file: at least
  // a full file's worth (a note and its stamp take about 105 bytes).
  const auto lines = last_log_lines(200);
  ASSERT_GE(lines.size(), 4096u / 110);
  EXPECT_LT(lines.size(), 200u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int expected = kLines - static_cast<int>(lines.size()) + static_cast<int>(i);
    EXPECT_THAT(lines[i], HasSubstr("info: note " + std::to_string(expected) + " ")) << i;
  }
  EXPECT_EQ(last_log_lines(3).size(), 3u);
}

TEST_F(LogFileTest, HoldsEachCallsNameAndOutcomeButNeverWhatItCarried) {
  ASSERT_TRUE(open_log_file(folder_.path()));
  const std::string token = "b7f3c2a19d8e4f60a5b1c7d2e9f03a4b";
  FakePlatform platform;
  auto state = std::make_shared<AppState>();
  Workers workers{platform, state};
  const CommandContext context{platform, std::make_shared<RecordingEventSink>(), state, workers};
  const Dispatcher dispatcher({
      {"sign_in", {"code"}, [](const CommandContext&, const CommandArgs&) -> Result<nlohmann::json> {
         return make_error("The server refused the sign-in.\nTry again later.", ErrorKind::Untrusted);
       }},
      {"remember", {"code"}, [](const CommandContext&, const CommandArgs&) -> Result<nlohmann::json> { return nlohmann::json(nullptr); }},
  });

  for (const char* name : {"sign_in", "remember"}) {
    (void)run_bridge_call(dispatcher, context,
                          nlohmann::json{{"cmd", name}, {"args", {{"code", token}}}, {"token", token}}.dump());
  }
  log_problem("settings file passed over: trailing comma");

  // Lines end as the system's text files do; compared here as "\n".
  std::string log = log_files().at("launcher.log");
  std::erase(log, '\r');
  EXPECT_THAT(log, HasSubstr("info: command sign_in started\n"));
  // The raw text, joined into one line, with the kind the page chose its words by.
  EXPECT_THAT(log, HasSubstr("error: command sign_in failed (untrusted): The server refused the sign-in. Try again later.\n"));
  EXPECT_THAT(log, HasSubstr("info: command remember succeeded\n"));
  EXPECT_THAT(log, HasSubstr("warning: settings file passed over: trailing comma\n"));
  EXPECT_THAT(log, Not(HasSubstr(token)));
}

TEST_F(LogFileTest, AFolderThatCannotBeMadeIsRefusedAndNothingIsWritten) {
  write_file(folder_ / "taken", "a file where the folder would go");
  const Status opened = open_log_file(folder_ / "taken" / "logs");
  ASSERT_FALSE(opened);
  EXPECT_THAT(opened.error(), HasSubstr("taken"));
  log_note("goes nowhere");
  EXPECT_TRUE(last_log_lines(10).empty());
  EXPECT_TRUE(log_file_folder().empty());
}

}  // namespace
}  // namespace frostmarch
