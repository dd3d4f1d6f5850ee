// The release check and the launcher replacement against nginx, with a fake OS layer that records
// the start of the new launcher instead of leaving the test process.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "selfupdate/launcher_replacement.hpp"
#include "selfupdate/release_check.hpp"
#include "selfupdate/swap_script.hpp"
#include "support/fake_platform.hpp"
#include "support/nginx_cdn.hpp"
#include "support/release_signing.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::kTestReleasePublicKey;
using testing::read_file;
using testing::sign_release;
using testing::signed_statement;
using testing::statement_of;
using testing::write_file;

// Answers are compared as dumped text, so the order of the keys counts as well; nlohmann::json
// sorts them by name.
TEST(LauncherReleaseCheck, ReportsTheDescriptorUnchangedWithTheComparison) {
  testing::NginxCdn cdn;
  const LauncherConfig config{cdn.base_url(), "", "", "", "", ""};
  // In the second row the spaces and the "v" are ignored for the comparison, so " v1.0.0 " is not
  // newer, yet the text is passed on as it came. In the third, "2" is newer although it has a
  // single part.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version":"1.0.1","file":"launcher/new.exe"})",
       R"({"available":true,"file":"launcher/new.exe","remote_version":"1.0.1"})"},
      {R"({"version":" v1.0.0 ","file":"f","releaseDate":null})", R"({"available":false,"file":"f","remote_version":" v1.0.0 "})"},
      {R"({"version":"2","file":"f","releaseDate":"2025-03-01"})", R"({"available":true,"file":"f","remote_version":"2"})"},
  };
  for (const auto& [descriptor, answer] : cases) {
    cdn.put("launcher/latest.json", descriptor);
    auto result = check_launcher_update(config);
    // No statement is published for these rows. That does not fail the check, it only leaves
    // size_bytes out of the answer.
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->dump(), answer);
  }
  // An available release's size, from its statement, for the player to see before the download.
  cdn.put("launcher/latest.json", R"({"version":"1.0.1","file":"launcher/new.exe"})");
  // "new launcher" has 12 characters, hence the size_bytes of 12 below. The program itself is not
  // on the CDN, so the number cannot come from anywhere else.
  cdn.put("launcher/new.exe.sig", signed_statement(statement_of("new launcher", "1.0.1")));
  auto sized = check_launcher_update(config);
  ASSERT_TRUE(sized) << sized.error();
  EXPECT_EQ(sized->dump(), R"({"available":true,"file":"launcher/new.exe","remote_version":"1.0.1","size_bytes":12})");

  cdn.put("launcher/latest.json", R"({"version":"1.0.1"})");
  auto missing_file = check_launcher_update(config);
  ASSERT_FALSE(missing_file);
  // Column 19 is the closing brace of the descriptor, the point where the object ends without the
  // field.
  EXPECT_EQ(missing_file.error(), "missing field `file` at line 1 column 19");

  std::filesystem::remove(cdn.objects() / "launcher" / "latest.json");
  auto not_found = check_launcher_update(config);
  ASSERT_FALSE(not_found);
  EXPECT_EQ(not_found.error(), "404 Not Found " + cdn.base_url() + "/launcher/latest.json");
}

// SetUp leaves an installed old launcher and an announced release 1.0.1, but neither the program
// nor its statement is on the CDN. Each test publishes what its case needs, calls update() and
// then looks at the folder, the recorded starts and the CDN's request log.
class LauncherReplacement : public ::testing::Test {
 protected:
  void SetUp() override {
    // The space in the name is deliberate test data: the name has to come through whole as a path
    // and as an argument of the swap script.
    exe_ = folder_ / "My Launcher";
    write_file(exe_, kOldLauncher);
    platform_.exe_path = exe_;
    // The update is given no CDN address; it finds it in the config.json beside the executable.
    write_file(folder_ / "config.json", R"({"cdnBaseUrl":")" + cdn_.base_url() + R"("})");
    // The leading slash must not be doubled: the addresses expected below have a single one after
    // the base URL.
    cdn_.put("launcher/latest.json", R"({"version":"1.0.1","file":"/launcher/frostmarch-1.0.1"})");
  }

  // Turns the result into a Status and keeps the exit status aside. exit_status_ is set on success
  // alone, so an empty one means that the launcher was not told to exit.
  Status update(std::string_view key = kTestReleasePublicKey) {
    auto exit_status = perform_launcher_update(
        platform_, key, [this](std::uint64_t bytes, std::uint64_t total) { progress_.emplace_back(bytes, total); },
        [this] { return restart_arguments_; });
    if (!exit_status) return std::move(exit_status).take_error();
    exit_status_ = *exit_status;
    return {};
  }

  // The old launcher is in place, nothing was started, and no temporary file is left.
  void expect_refused(const Status& outcome, const std::string& text) {
    // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on
    // with its next line.
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), text);
    EXPECT_EQ(read_file(exe_), kOldLauncher);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "wow-frostmarch-launcher-new.exe"));
    EXPECT_TRUE(platform_.spawns().empty());
    EXPECT_FALSE(exit_status_);
  }

  static constexpr const char* kOldLauncher = "old launcher";
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress_;  // what the observer was told
  const std::string release_ = "#!/bin/sh\n# launcher 1.0.1\n";
  // What the running launcher says its successor is to be started with.
  const std::vector<std::string> restart_arguments_{"--port", "43117", "--game-dir", "/games/Frost march"};
  testing::NginxCdn cdn_;
  testing::TempFolder folder_;
  std::filesystem::path exe_;
  testing::FakePlatform platform_;
  std::optional<int> exit_status_;
};

TEST_F(LauncherReplacement, PutsASignedReleaseInPlaceStartsItAndExits) {
  cdn_.put("launcher/frostmarch-1.0.1", release_);
  cdn_.put("launcher/frostmarch-1.0.1.sig", signed_statement(statement_of(release_, "1.0.1")));
  // A file left from an earlier attempt must neither block the download nor end up in the new
  // program.
  write_file(folder_ / "wow-frostmarch-launcher-new.exe", "leftover of an earlier attempt");

  ASSERT_TRUE(update());
  EXPECT_EQ(exit_status_, 0);
  EXPECT_EQ(read_file(exe_), release_);
  // The page shows the size first, then the bytes up to it.
  const std::uint64_t size = release_.size();
  // With a single report, front() and back() would be the same one and could not show both the
  // start and the end.
  ASSERT_GE(progress_.size(), 2u);
  EXPECT_EQ(progress_.front(), std::make_pair(std::uint64_t{0}, size));
  EXPECT_EQ(progress_.back(), std::make_pair(size, size));
  // A downloaded file is not executable by itself on POSIX systems; without this bit the new
  // launcher could not be started.
  EXPECT_NE(std::filesystem::status(exe_).permissions() & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "wow-frostmarch-launcher-new.exe"));
  const auto spawns = platform_.spawns();
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].program, exe_);
  EXPECT_EQ(spawns[0].args, restart_arguments_);
  EXPECT_EQ(spawns[0].working_dir, folder_.path());
}

TEST_F(LauncherReplacement, OnWindowsLeavesTheSwapToAScriptThatRunsOnceTheLauncherHasExited) {
  platform_.windows = true;
  write_file(folder_ / "launcher-update-failed.txt", "left by the script of an earlier attempt");
  // The note left by the script is what makes this true. The update has to clear it, as the last
  // check of the test shows, or an old failure would be reported after a new attempt.
  EXPECT_TRUE(swap_failed_before(platform_));
  cdn_.put("launcher/frostmarch-1.0.1", release_);
  cdn_.put("launcher/frostmarch-1.0.1.sig", signed_statement(statement_of(release_, "1.0.1")));

  ASSERT_TRUE(update());
  EXPECT_EQ(exit_status_, 0);
  // Both programs lie side by side when update() returns: the old one under its own name, the
  // verified release under the temporary one. The swap is still to come.
  EXPECT_EQ(read_file(exe_), kOldLauncher);
  EXPECT_EQ(read_file(folder_ / "wow-frostmarch-launcher-new.exe"), release_);
  EXPECT_EQ(read_file(folder_ / "launcher-update.bat"), launcher_swap_script());
  const auto spawns = platform_.spawns();  // the script, started with the launcher's name
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].program, folder_ / "launcher-update.bat");
  // The script gets the bare file name and not a path, so the working directory checked below has
  // to be the launcher's folder.
  EXPECT_EQ(spawns[0].args, (std::vector<std::string>{"My Launcher"}));
  EXPECT_EQ(spawns[0].working_dir, folder_.path());
  EXPECT_FALSE(swap_failed_before(platform_));
}

// cmd would change a "%" in the name it hands the script: the update stops before anything is fetched.
TEST_F(LauncherReplacement, OnWindowsRefusesALauncherNameWithAPercentSign) {
  platform_.windows = true;
  // exe_ is changed along with the platform's path because expect_refused reads the old launcher
  // through it.
  exe_ = folder_ / "50% off.exe";
  write_file(exe_, kOldLauncher);
  platform_.exe_path = exe_;
  cdn_.put("launcher/frostmarch-1.0.1", release_);
  cdn_.put("launcher/frostmarch-1.0.1.sig", signed_statement(statement_of(release_, "1.0.1")));
  expect_refused(update(), percent_sign_name_text("50% off.exe"));
  // The space after the name matches the end of the path in a logged request line, so a request
  // for the ".sig" object would not be mistaken for one for the program.
  EXPECT_EQ(cdn_.request_log().find("/launcher/frostmarch-1.0.1 "), std::string::npos);
}

// The rows share one fixture, so each refusal must also leave the folder as the next row needs it:
// old launcher in place, no temporary file, nothing started.
TEST_F(LauncherReplacement, RefusesEveryReleaseThatFailsVerification) {
  const std::string other_key = "8LNpUhrl8XmM79IxccRZnRFhfMM42vjmX0B+L+a8OCo=";
  const std::string sig_url = cdn_.base_url() + "/launcher/frostmarch-1.0.1.sig";
  // It has the length the statement gives, so the size check passes and the digest alone can
  // reveal the other program.
  const std::string same_size_other_program = std::string(release_.size(), 'x');
  struct Case {
    const char* what;
    std::string served;                    // the program as the CDN serves it
    // Empty means that no such object is published, and the request for it ends in a 404.
    std::optional<std::string> statement;  // the .sig object
    std::string reason;
    std::string key = kTestReleasePublicKey;
  };
  // The reasons also fix the order of the checks. The program cut to 12 bytes has a wrong digest
  // too, but its length is what gets reported, 12 against the 27 of release_.
  const Case cases[] = {
      {"unsigned", release_, std::nullopt,
       "its signed statement could not be fetched (404 Not Found " + sig_url + ")"},
      {"signed with another key", release_, signed_statement(statement_of(release_, "1.0.1"), other_key),
       "its statement is not signed with this launcher's release key"},
      {"bare old-style signature", release_, "\n" + sign_release(release_) + "\n",
       "it carries only an old-style signature, without a signed statement of its version"},
      {"signed older release relabelled newer", release_, signed_statement(statement_of(release_, "0.9.0")),
       "its statement names version 0.9.0, not the announced 1.0.1"},
      {"signed same version relabelled newer", release_, signed_statement(statement_of(release_, "1.0.0")),
       "its statement names version 1.0.0, not the announced 1.0.1"},
      {"statement of another application", release_,
       signed_statement(statement_of(release_, "1.0.1", "org.example.other")),
       "its statement is for another application (org.example.other)"},
      {"program whose digest differs from the statement", same_size_other_program,
       signed_statement(statement_of(release_, "1.0.1")),
       "the downloaded program's SHA-256 differs from its statement's"},
      {"program cut short", release_.substr(0, 12), signed_statement(statement_of(release_, "1.0.1")),
       "the downloaded program has 12 bytes, its statement says " + std::to_string(release_.size())},
      {"statement with a changed line", release_,
       [&] {
         // The text is altered after signing. Version 1.0.2 would not match the announced 1.0.1
         // either, yet the expected reason is the signature: it is checked before anything the
         // statement says is believed.
         std::string text = signed_statement(statement_of(release_, "1.0.1"));
         return text.replace(text.find("1.0.1"), 5, "1.0.2");
       }(),
       "its statement is not signed with this launcher's release key"},
      {"statement that is not one", release_, "<html>not found</html>",
       "its release statement is not readable (it does not begin with \"frostmarch-release 1\")"},
      {"build without a key", release_, signed_statement(statement_of(release_, "1.0.1")),
       "this launcher was built without a release key to check it with", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the previous row's statement, so that a row without one is not served a leftover.
    std::filesystem::remove_all(cdn_.objects() / "launcher" / "frostmarch-1.0.1.sig");
    cdn_.put("launcher/frostmarch-1.0.1", c.served);
    if (c.statement) cdn_.put("launcher/frostmarch-1.0.1.sig", *c.statement);
    const Status outcome = update(c.key);
    expect_refused(outcome, verification_failure_text(c.reason));
    EXPECT_EQ(outcome.error_kind(), ErrorKind::BadSignature);
  }
}

TEST_F(LauncherReplacement, DownloadsNothingWhoseStatementFails) {
  cdn_.put("launcher/frostmarch-1.0.1", release_);
  cdn_.put("launcher/frostmarch-1.0.1.sig", signed_statement(statement_of(release_, "0.9.0")));
  expect_refused(update(), verification_failure_text("its statement names version 0.9.0, not the announced 1.0.1"));
  // The statement is fetched and judged first; a wrong version in it ends the update before the
  // program is requested.
  EXPECT_EQ(cdn_.request_log().find("/launcher/frostmarch-1.0.1 "), std::string::npos);
}

TEST_F(LauncherReplacement, StopsBeforeDownloadingWhenNothingNewerIsOffered) {
  // The same version, the same with a "v" in front, and an older one with fewer parts: none is
  // newer than the running launcher.
  for (const char* version : {"1.0.0", "v1.0.0", "0.9"}) {
    cdn_.put("launcher/latest.json", std::string(R"({"version":")") + version + R"(","file":"launcher/x"})");
    expect_refused(update(), "No update available.");
  }
  // Searched without a trailing space, so this rules out a request for the statement as well as
  // one for the program.
  EXPECT_EQ(cdn_.request_log().find("launcher/x"), std::string::npos);
}

TEST_F(LauncherReplacement, PassesOnTransferFailures) {
  // The statement is valid but the program is missing, so the update gets past the checks of the
  // statement and fails in the download. The error keeps its text and its NotFound kind instead of
  // becoming a verification failure.
  cdn_.put("launcher/frostmarch-1.0.1.sig", signed_statement(statement_of(release_, "1.0.1")));
  const Status outcome = update();
  expect_refused(outcome, "404 Not Found " + cdn_.base_url() + "/launcher/frostmarch-1.0.1");
  EXPECT_EQ(outcome.error_kind(), ErrorKind::NotFound);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "launcher-update.bat"));
}

}  // namespace
}  // namespace frostmarch
