// The game file commands through frostmarch-cli on real folders.
#include <gtest/gtest.h>

#include "game/config_wtf.hpp"
#include "support/cli_runner.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::CliOptions;
using testing::read_file;
using testing::run_cli;
using testing::TempFolder;
using testing::wait_for_file;
using testing::write_file;

namespace fs = std::filesystem;

// The map replaces the whole environment setting of otherwise default options, so working_dir
// stays unset and the fixture's cli() can still fill it in. A value may be nullopt as well as
// text, as the web handler test uses for the session bus.
CliOptions with_env(std::map<std::string, std::optional<std::string>> env) {
  CliOptions options;
  options.env = std::move(env);
  return options;
}

class CliGameFiles : public ::testing::Test {
 protected:
  // root must be declared before game and records, because members are initialised in declaration
  // order and both paths are built from it. records is a sibling of game, so start records never
  // show up in checks on the game folder's contents.
  TempFolder root;
  fs::path game = root / "Games/World of Warcraft";
  fs::path records = root / "records";

  // Both folders must exist before the test body: starts() iterates over records, and
  // directory_iterator throws on a missing folder.
  void SetUp() override {
    fs::create_directories(game);
    fs::create_directories(records);
  }

  // An empty args is left out instead of being passed as an empty word, so a command gets either
  // one JSON argument or none. options is taken by value, so the working folder filled in here
  // does not leak back to the caller.
  testing::CliRun cli(const std::string& command, const std::string& args = "", CliOptions options = {}) {
    std::vector<std::string> words = {"--game-dir", game.string(), "--screen", "2560x1440", command};
    if (!args.empty()) words.push_back(args);
    // The game folder must not depend on where the CLI is started from.
    if (!options.working_dir) options.working_dir = root.path();
    return run_cli(words, options);
  }

  // A stand-in game: a script that records its working folder and arguments, one file per start.
  void install_stand_in(const fs::path& path, const std::string& body = "") {
    // The record is written under a .tmp name and then renamed, so starts() never reads a
    // half-written one. $$ is the shell's process id, which gives each start its own file. The
    // first line is the working folder, then one line per argument; with no arguments printf still
    // prints one empty line.
    write_file(path, "#!/bin/sh\n" + body + "pwd > \"" + records.string() + "/start-$$.tmp\"\n"
                     "printf '%s\\n' \"$@\" >> \"" + records.string() + "/start-$$.tmp\"\n"
                     "mv \"" + records.string() + "/start-$$.tmp\" \"" + records.string() + "/start-$$\"\n");
    // Without the execute bit the system would refuse to run the script, and the start would fail
    // for the wrong reason.
    fs::permissions(path, fs::perms::owner_all);
  }

  // Polls because a record may appear only after the CLI has returned. It stops once the expected
  // number is there, and after 20 seconds it returns whatever it found, so the caller's size check
  // does the failing. starts(0) looks exactly once and does not wait. Records come back in no
  // particular order.
  std::vector<std::string> starts(std::size_t expected) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> found;
    do {
      found.clear();
      for (auto& entry : fs::directory_iterator(records)) {
        // A finished name such as start-123 has no extension, so only records still being written
        // are skipped.
        if (entry.path().extension() != ".tmp") found.push_back(read_file(entry.path()));
      }
      if (found.size() >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return found;
  }

  std::string realmlist(const char* relative) { return read_file(game / relative); }
};

TEST_F(CliGameFiles, LaunchWritesRealmListsAndDefaultConfigThenStartsTheGameInItsFolder) {
  install_stand_in(game / "Wow.exe");
  // The old line is longer than the new one, so a write that failed to truncate the file would
  // leave a tail and break the exact comparison below.
  write_file(game / "Data/enUS/realmlist.wtf", "set realmlist some.much.longer.old.address.example\r\n");
  write_file(game / "config.json", R"({"realmlist": "10.0.0.100", "unknown": [1]})");

  // Both sources give an address here: the one in config.json must win over the environment, and
  // its unknown key must not spoil the file.
  auto run = cli("launch_wow", "", with_env({{"WOW_LAUNCHER_REALMLIST", "192.0.2.99"}}));
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(run.result().is_null());
  for (const char* file : {"Data/realmlist.wtf", "Data/enUS/realmlist.wtf", "Data/enGB/realmlist.wtf"}) {
    EXPECT_EQ(realmlist(file), "set realmlist 10.0.0.100\r\n") << file;
  }
  // The resolution comes from the --screen 2560x1440 that cli() puts on every command line.
  EXPECT_EQ(read_file(game / "WTF/Config.wtf"), default_config_wtf("10.0.0.100", {2560, 1440}));
  auto started = starts(1);
  ASSERT_EQ(started.size(), 1u);
  // The first line is the game folder although the CLI itself was started in root; the empty
  // second line means that the game received no arguments.
  EXPECT_EQ(started[0], game.string() + "\n\n");

  // A second launch meets the files the first one wrote and must still start the game. The earlier
  // record remains, so the total is two.
  EXPECT_EQ(cli("launch_wow").exit_code, 0);
  EXPECT_EQ(starts(2).size(), 2u);
}

TEST_F(CliGameFiles, LaunchKeepsAnExistingConfigByteForByte) {
  install_stand_in(game / "Wow.exe");
  // Everything a rewrite would normalise is here: bare LF endings, a lowercase set, a malformed
  // line and no final line break. The resolution also differs from the --screen size.
  const std::string config = "SET gxResolution \"800x600\"\nset odd line without ending";
  write_file(game / "WTF/Config.wtf", config);
  ASSERT_EQ(cli("launch_wow").exit_code, 0);
  EXPECT_EQ(read_file(game / "WTF/Config.wtf"), config);
  EXPECT_EQ(starts(1).size(), 1u);
}

TEST_F(CliGameFiles, WithoutWowExeNothingIsWrittenOrStarted) {
  auto run = cli("launch_wow");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error(), "Wow.exe not found in game directory.");
  // SetUp left the folder empty, so this also catches stray Data or WTF folders, not just files.
  // The check for Wow.exe therefore has to come before any write.
  EXPECT_TRUE(fs::is_empty(game));
}

TEST_F(CliGameFiles, WowExeIsFoundInAnyLetterCaseAndThatEntryStarts) {
  // On a case-sensitive file system Wow.exe itself does not exist here, so the start succeeds only
  // if the CLI uses the name it found on disk.
  install_stand_in(game / "WOW.EXE");
  auto run = cli("launch_wow");
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(starts(1).size(), 1u);
}

TEST_F(CliGameFiles, AWindowsProgramStartsThroughWineFromPath) {
  // MZ is the signature that opens a Windows executable, unlike the #! scripts the other tests
  // install, and it is what sends this start through wine.
  write_file(game / "Wow.exe", "MZ\x90\x00 not really a program");
  auto bin = root / "bin";
  install_stand_in(bin / "wine");
  auto run = cli("launch_wow", "", with_env({{"PATH", "/nonexistent:" + bin.string() + ":/usr/bin:/bin"}}));
  ASSERT_EQ(run.exit_code, 0) << run.out;
  auto started = starts(1);
  ASSERT_EQ(started.size(), 1u);
  // Wine runs in the game folder and gets one argument, the full path of Wow.exe.
  EXPECT_EQ(started[0], game.string() + "\n" + (game / "Wow.exe").string() + "\n");

  auto without_wine = cli("launch_wow", "", with_env({{"PATH", "/nonexistent"}}));
  EXPECT_EQ(without_wine.exit_code, 1);
  EXPECT_EQ(without_wine.error(),
            "Wine is needed to start the game on this system, but no wine program was found on PATH.");
}

TEST_F(CliGameFiles, AFolderNamedWowExeCountsAsInstalledButCannotStart) {
  // The error below differs from the "not found" text, which shows that the folder passed the
  // installed check and that it was the start itself that failed.
  fs::create_directories(game / "Wow.exe");
  auto run = cli("launch_wow");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error(), "Permission denied");
}

TEST_F(CliGameFiles, BlockedRealmListTargetIsSkippedAndTheOthersAreWritten) {
  install_stand_in(game / "Wow.exe");
  fs::create_directories(game / "Data/enUS/realmlist.wtf");  // a folder where the file belongs
  // A realm list that cannot be written does not fail the launch. With no config.json and no
  // address passed in the environment, the other two files get the default address.
  ASSERT_EQ(cli("launch_wow").exit_code, 0);
  EXPECT_EQ(realmlist("Data/realmlist.wtf"), "set realmlist 192.0.2.10\r\n");
  EXPECT_EQ(realmlist("Data/enGB/realmlist.wtf"), "set realmlist 192.0.2.10\r\n");
  EXPECT_TRUE(fs::is_directory(game / "Data/enUS/realmlist.wtf"));
}

TEST_F(CliGameFiles, ConfigThatCannotBeCreatedStopsTheLaunch) {
  install_stand_in(game / "Wow.exe");
  // A plain file named WTF makes it impossible to create Config.wtf below it. Unlike a blocked
  // realm list, this is fatal, and it must be noticed before the game is started.
  write_file(game / "WTF", "a file where the folder belongs");
  auto run = cli("launch_wow");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error(), (game / "WTF").string() + ": Not a directory");
  EXPECT_EQ(read_file(game / "WTF"), "a file where the folder belongs");
  EXPECT_EQ(starts(0).size(), 0u);
}

TEST_F(CliGameFiles, MalformedConfigJsonFallsBackToEnvironmentAndDefaults) {
  install_stand_in(game / "Wow.exe");
  // In order: a duplicate key, a number instead of text, a missing closing brace, a leading
  // byte-order mark and a byte that is not valid UTF-8. Each makes the whole file count for
  // nothing, so "a" must never reach the realm list.
  const char* malformed[] = {R"({"realmlist": "a", "realmlist": "b"})", R"({"realmlist": 5})", "{\"realmlist\": \"a\"",
                             "\xEF\xBB\xBF{\"realmlist\": \"a\"}", "{\"realmlist\": \"\xFF\"}"};
  for (const char* text : malformed) {
    write_file(game / "config.json", text);
    ASSERT_EQ(cli("launch_wow", "", with_env({{"WOW_LAUNCHER_REALMLIST", "192.0.2.55"}})).exit_code, 0);
    EXPECT_EQ(realmlist("Data/realmlist.wtf"), "set realmlist 192.0.2.55\r\n") << text;
    // The broken file is left as it was, so the user can still correct it.
    EXPECT_EQ(read_file(game / "config.json"), text);
  }
}

TEST_F(CliGameFiles, StatusOfAMissingConfigCreatesNothing) {
  auto run = cli("get_config_wtf_status");
  ASSERT_EQ(run.exit_code, 0);
  // The whole object is compared, so an added or missing key fails too. executable is reported
  // although no Wow.exe was installed, and config_path is relative with backslashes on every
  // system while the other paths are native.
  EXPECT_EQ(run.result(), nlohmann::json({{"game_root", game.string()},
                                          {"executable", (game / "Wow.exe").string()},
                                          {"config_path", ".\\WTF\\Config.wtf"},
                                          {"config_found", false},
                                          {"resolution", ""},
                                          {"refresh", ""},
                                          {"window_mode", ""}}));
  EXPECT_FALSE(fs::exists(game / "WTF"));
}

TEST_F(CliGameFiles, ApplyCreatesThenRewritesConfigAndStatusReadsItBack) {
  // The spaces around the resolution are trimmed before it is written. Fullscreen turns both
  // gxWindow and gxMaximize to 0.
  auto applied = cli("apply_game_settings", R"({"resolution": " 1280x720 ", "refresh": "75", "windowMode": "fullscreen"})");
  ASSERT_EQ(applied.exit_code, 0) << applied.out;
  EXPECT_EQ(read_file(game / "WTF/Config.wtf"),
            "SET gxResolution \"1280x720\"\r\nSET gxRefresh \"75\"\r\nSET gxWindow \"0\"\r\nSET gxMaximize \"0\"\r\n");

  // This input mixes LF endings, a lowercase set and a second key that differs only in letter
  // case.
  write_file(game / "WTF/Config.wtf", "SET locale \"enUS\"\nset gxResolution \"800x600\"\nSET gxresolution \"1x1\"\n");
  ASSERT_EQ(cli("apply_game_settings", R"({"resolution": "1920x1080", "refresh": "60", "windowMode": "windowed"})").exit_code, 0);
  // The gxResolution line is rewritten in its place with an uppercase SET, the gxresolution line
  // keeps its value, and the keys that were absent are appended in a fixed order. Every line ends
  // in CRLF afterwards, even those whose setting did not change.
  EXPECT_EQ(read_file(game / "WTF/Config.wtf"),
            "SET locale \"enUS\"\r\nSET gxResolution \"1920x1080\"\r\nSET gxresolution \"1x1\"\r\n"
            "SET gxRefresh \"60\"\r\nSET gxWindow \"1\"\r\nSET gxMaximize \"0\"\r\n");
  auto status = cli("get_config_wtf_status").result();
  EXPECT_EQ(status["config_found"], true);
  EXPECT_EQ(status["resolution"], "1920x1080");
  EXPECT_EQ(status["refresh"], "60");
  EXPECT_EQ(status["window_mode"], "windowed");

  // No temporary files are left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(game / "WTF"), fs::directory_iterator()), 1);
}

// Values reach the game's files only as values: a line break or a quote from the page, config.json
// or the environment is refused before anything is written.
TEST_F(CliGameFiles, ValuesThatWouldAddLinesToTheGamesFilesAreRefused) {
  const std::string original = "SET gxResolution \"1024x768\"\r\n";
  write_file(game / "WTF/Config.wtf", original);
  struct Setting {
    const char* args;
    const char* setting;
  };
  // The JSON escapes are decoded before the check, so the first row really carries a second SET
  // line. The last row holds U+0085, a control character that takes two bytes in UTF-8, so looking
  // only for bytes below 0x20 would miss it.
  const Setting settings[] = {
      {R"({"resolution": "1920x1080\nSET realmList \"evil.example\"", "refresh": "60", "windowMode": "windowed"})", "resolution"},
      {R"({"resolution": "1920x1080\" SET", "refresh": "60", "windowMode": "windowed"})", "resolution"},
      {R"({"resolution": "1920x1080", "refresh": "60\r\nSET gxWindow \"0\"", "windowMode": "windowed"})", "refresh rate"},
      {R"({"resolution": "1920x1080", "refresh": "6\u00850", "windowMode": "windowed"})", "refresh rate"},
  };
  for (const Setting& row : settings) {
    auto run = cli("apply_game_settings", row.args);
    EXPECT_EQ(run.exit_code, 1) << row.args;
    EXPECT_EQ(run.error(), std::string("The ") + row.setting +
                               " setting holds a line break, another control character or a double quote, which "
                               "Config.wtf cannot hold; nothing was written.");
    EXPECT_EQ(read_file(game / "WTF/Config.wtf"), original) << row.args;
  }

  // From here the launch could succeed but for the address. Config.wtf is removed so that the
  // checks at the end can tell whether a launch created a new one.
  install_stand_in(game / "Wow.exe");
  fs::remove(game / "WTF/Config.wtf");
  const std::string realm_text =
      "The realm list address (realmlist in config.json, or WOW_LAUNCHER_REALMLIST) holds a line break, another "
      "control character or a double quote, which the game's realmlist.wtf and Config.wtf cannot hold; nothing was "
      "written. Correct the realm list address.";
  write_file(game / "config.json", R"({"realmlist": "logon.example\r\nset patchlist evil.example"})");
  auto from_file = cli("launch_wow");
  EXPECT_EQ(from_file.exit_code, 1);
  EXPECT_EQ(from_file.error(), realm_text);
  // config.json takes precedence over the environment, so it has to go before the second source
  // can be tested.
  fs::remove(game / "config.json");
  auto from_environment = cli("launch_wow", "", with_env({{"WOW_LAUNCHER_REALMLIST", "logon.example\" x"}}));
  EXPECT_EQ(from_environment.exit_code, 1);
  EXPECT_EQ(from_environment.error(), realm_text);
  EXPECT_FALSE(fs::exists(game / "Data/realmlist.wtf"));
  EXPECT_FALSE(fs::exists(game / "WTF/Config.wtf"));
  EXPECT_EQ(starts(0).size(), 0u);
}

// Older Notepad saves Config.wtf with a UTF-8 byte-order mark: its first setting still counts, and
// the mark stays.
TEST_F(CliGameFiles, AConfigWithAByteOrderMarkIsReadAndKeepsIt) {
  // The mark sits directly before the first SET. Read as part of that line, it would hide
  // gxResolution from both the status and the rewrite.
  write_file(game / "WTF/Config.wtf", "\xEF\xBB\xBFSET gxResolution \"1024x768\"\r\nSET gxWindow \"0\"\r\n");
  auto status = cli("get_config_wtf_status").result();
  EXPECT_EQ(status["resolution"], "1024x768");
  EXPECT_EQ(status["window_mode"], "fullscreen");

  ASSERT_EQ(cli("apply_game_settings", R"({"resolution": "1920x1080", "refresh": "60", "windowMode": "windowed"})").exit_code, 0);
  // gxResolution is still the first line, directly after the mark, and has not been appended a
  // second time.
  EXPECT_EQ(read_file(game / "WTF/Config.wtf"),
            "\xEF\xBB\xBFSET gxResolution \"1920x1080\"\r\nSET gxWindow \"1\"\r\nSET gxRefresh \"60\"\r\n"
            "SET gxMaximize \"0\"\r\n");
}

TEST_F(CliGameFiles, ConfigThatIsALinkIsRewrittenAtItsTarget) {
  write_file(root / "shared/Config.wtf", "SET gxRefresh \"60\"\n");
  fs::create_directories(game / "WTF");
  fs::create_symlink(root / "shared/Config.wtf", game / "WTF/Config.wtf");
  ASSERT_EQ(cli("apply_game_settings", R"({"resolution": "1920x1080", "refresh": "75", "windowMode": "maximized"})").exit_code, 0);
  // Renaming a new file over the path would replace the link with a regular file and leave the
  // shared one stale, so both the link and its target are checked.
  EXPECT_TRUE(fs::is_symlink(game / "WTF/Config.wtf"));
  EXPECT_EQ(read_file(root / "shared/Config.wtf"),
            "SET gxRefresh \"75\"\r\nSET gxResolution \"1920x1080\"\r\nSET gxWindow \"1\"\r\nSET gxMaximize \"1\"\r\n");
}

TEST_F(CliGameFiles, ConfigThatCannotBeReadIsReportedAndKept) {
  // The bytes FF and FE never occur in valid UTF-8, so the file exists but cannot be read as text.
  const std::string not_utf8 = "SET gxResolution \"\xFF\xFE\"\r\n";
  write_file(game / "WTF/Config.wtf", not_utf8);
  EXPECT_EQ(cli("get_config_wtf_status").result()["config_found"], false);
  auto run = cli("apply_game_settings", R"({"resolution": "1920x1080", "refresh": "60", "windowMode": "windowed"})");
  EXPECT_EQ(run.exit_code, 1);
  // Only a missing file is created by this command. One that exists but cannot be read gives this
  // error instead, so its contents are not overwritten with defaults.
  EXPECT_EQ(run.error(), "Config.wtf not found");
  EXPECT_EQ(read_file(game / "WTF/Config.wtf"), not_utf8);
}

TEST_F(CliGameFiles, ConfigThatIsAFolderIsReportedAndKept) {
  // The file inside turns Config.wtf into a folder that is not empty, and its survival shows that
  // the folder was neither removed nor replaced.
  write_file(game / "WTF/Config.wtf/keep.txt", "keep");
  EXPECT_EQ(cli("get_config_wtf_status").result()["config_found"], false);
  auto run = cli("apply_game_settings", R"({"resolution": "1920x1080", "refresh": "60", "windowMode": "windowed"})");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error(), "Config.wtf not found");
  EXPECT_EQ(read_file(game / "WTF/Config.wtf/keep.txt"), "keep");
}

TEST_F(CliGameFiles, ReadOnlyConfigIsLeftAloneWithTheSystemText) {
  // Root bypasses the permission bits, so the write would succeed and the expectations below would
  // fail.
  if (geteuid() == 0) GTEST_SKIP() << "root may write read-only files";
  write_file(game / "WTF/Config.wtf", "SET gxRefresh \"60\"\n");
  // Only the file is read-only. Its folder stays writable, so renaming a new file over it would
  // work; the command must respect the file's own permission instead.
  fs::permissions(game / "WTF/Config.wtf", fs::perms::owner_read);
  auto run = cli("apply_game_settings", R"({"resolution": "1920x1080", "refresh": "75", "windowMode": "windowed"})");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error(), "Permission denied");
  EXPECT_EQ(read_file(game / "WTF/Config.wtf"), "SET gxRefresh \"60\"\n");
}

TEST(CliDisplayModes, ScreenSizeJoinsTheResolutions) {
  struct Case {
    std::vector<std::string> screen;
    std::size_t count;
    const char* fourth;
  };
  // The built-in list has ten entries with 1920x1080 fourth. 1920x1200 is new and goes in just
  // ahead of it, giving eleven; 1280x800 is also new but lands further down. 1366x768 is already
  // listed and 0x0 is ignored, so both leave ten.
  const Case cases[] = {
      {{}, 10, "1920x1080"},
      {{"--screen", "1920x1200"}, 11, "1920x1200"},
      {{"--screen", "1366x768"}, 10, "1920x1080"},
      {{"--screen", "1280x800"}, 11, "1920x1080"},
      {{"--screen", "0x0"}, 10, "1920x1080"},
  };
  for (const auto& c : cases) {
    // The row is const, and the command has to follow the options, so it is appended to a copy.
    auto args = c.screen;
    args.push_back("get_display_modes");
    auto run = run_cli(args);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    auto resolutions = run.result()["resolutions"];
    EXPECT_EQ(resolutions.size(), c.count);
    EXPECT_EQ(resolutions[3], c.fourth);
    EXPECT_EQ(run.result()["refresh_rates"].size(), 6u);
  }
}

TEST(CliCommandLine, UsageErrorsExitWithTwo) {
  // Exit code 2 is for a command line that cannot be understood, 1 for a command that was
  // understood and failed. Command names are case-sensitive, and a duplicate key in the argument
  // is an error here, whereas in config.json it only makes the launch fall back.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"Get_display_modes"},
      {"--screen", "wide", "get_display_modes"},
      {"--colour", "red", "get_display_modes"},
      {"open_browser_url", "{\"url\": 5}"},
      {"open_browser_url", "{\"url\": \"https://a.example/\", \"url\": \"https://b.example/\"}"},
      {"open_browser_url", "not json"},
      {"get_display_modes", "{}", "extra"},
  };
  for (const auto& args : cases) {
    auto run = run_cli(args);
    EXPECT_EQ(run.exit_code, 2) << run.out;
    EXPECT_FALSE(run.error().empty()) << run.out;
  }
}

TEST(CliOwnCommands, BrowserAddressesOtherThanWebAreRefused) {
  for (const char* url : {"ftp://frostmarch.example/", "HTTPS://frostmarch.example/", "mailto:gm@frostmarch.example",
                          "file:///etc/passwd", "; touch /tmp/frostmarch-pwned"}) {
    auto run = run_cli({"open_browser_url", nlohmann::json({{"url", url}}).dump()});
    EXPECT_EQ(run.exit_code, 1) << url;
    EXPECT_EQ(run.error(), "Invalid URL");
  }
  auto dev = run_cli({"is_launcher_dev"});
  EXPECT_EQ(dev.exit_code, 0);
  EXPECT_EQ(dev.result(), false);
  EXPECT_TRUE(run_cli({"pause_client_download"}).result().is_null());
}

// The desktop's default web handler is a stand-in registered through the XDG folders, so the real
// GIO lookup and start run; the address must reach it as one untouched argument.
TEST(CliOwnCommands, WebAddressesReachTheDefaultHandlerAsOneArgument) {
  TempFolder root;
  auto opened = root / "opened.txt";
  auto recorder = root / "record-url.sh";
  // The rename makes opened.txt appear only when complete. Each argument gets its own line, so an
  // address split in two would not match the expected text.
  write_file(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + opened.string() + ".tmp\"\nmv \"" + opened.string() +
                           ".tmp\" \"" + opened.string() + "\"\n");
  fs::permissions(recorder, fs::perms::owner_all);
  // %u is the desktop entry code for a single URL, and the MimeType line declares the recorder as
  // a handler for both web schemes.
  write_file(root / "data/applications/frostmarch-test-browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.string() +
                 " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  write_file(root / "config/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/https=frostmarch-test-browser.desktop\n"
             "x-scheme-handler/http=frostmarch-test-browser.desktop\n");
  // Both the data and the configuration lookups are confined to the temporary folder, so the
  // machine's own browser cannot be picked.
  CliOptions options = with_env({{"XDG_DATA_HOME", (root / "data").string()},
                             {"XDG_DATA_DIRS", (root / "data").string()},
                             {"XDG_CONFIG_HOME", (root / "config").string()},
                             {"XDG_CONFIG_DIRS", (root / "config").string()},
                             {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
  const std::string pwned = (root / "pwned").string();
  struct Case {
    std::string url;
    std::string expected;
  };
  // The first row shows that surrounding blanks are trimmed. The second would create the pwned
  // file if a shell ever interpreted the address, and the third shows that a bare scheme is
  // accepted.
  const Case cases[] = {
      {" \thttps://frostmarch.example/bug_tracker \n", "https://frostmarch.example/bug_tracker"},
      {"https://a.example/?x=1&y=2|touch " + pwned + ";$(touch " + pwned + ")",
       "https://a.example/?x=1&y=2|touch " + pwned + ";$(touch " + pwned + ")"},
      {"http://", "http://"},
  };
  for (const auto& c : cases) {
    // Without this the wait below could be satisfied by the previous row's record.
    fs::remove(opened);
    auto run = run_cli({"open_browser_url", nlohmann::json({{"url", c.url}}).dump()}, options);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_TRUE(run.result().is_null());
    ASSERT_TRUE(wait_for_file(opened)) << c.url;
    EXPECT_EQ(read_file(opened), c.expected + "\n");
  }
  EXPECT_FALSE(fs::exists(pwned));
}

}  // namespace
}  // namespace frostmarch
