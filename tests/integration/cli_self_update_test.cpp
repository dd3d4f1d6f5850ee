// The self-update end to end: a copy of frostmarch-cli in a launcher folder of its own asks nginx for
// a newer release, checks its signed statement against the key built into it, and replaces itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "selfupdate/launcher_replacement.hpp"
#include "support/cli_runner.hpp"
#include "support/nginx_cdn.hpp"
#include "support/release_signing.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::read_file;
using testing::write_file;

// Started in place of the old launcher, it tells the test where it was started.
const std::string kRelease = "#!/bin/sh\npwd > started\n";

// Every test gets a CDN and a folder of its own. SetUp puts a copy of the program there with a
// config.json beside it and announces version 1.0.1; the test then publishes the release and its
// .sig, calls update() and looks at what became of the copy.
class CliSelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef FROSTMARCH_DEV_UPDATE_PRIVATE_KEY
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the empty key that
    // key_file() gives in such a build is never used to sign.
    GTEST_SKIP() << "this build checks releases against the operator's key, which the tests cannot sign with";
#endif
    launcher_ = folder_ / "Frostmarch Launcher";
    std::filesystem::copy_file(testing::cli_program(), launcher_);
    // The bytes are kept so that a refused update can be shown to leave the program exactly as it
    // was.
    old_launcher_ = read_file(launcher_);
    // The raw strings close around the address and give {"cdnBaseUrl":"<address>"}. The copy has
    // to find this file through its own location, since update() starts it from another folder.
    write_file(folder_ / "config.json", R"({"cdnBaseUrl":")" + cdn_.base_url() + R"("})");
    cdn_.put("launcher/latest.json", R"({"version":"1.0.1","file":"launcher/frostmarch-1.0.1"})");
  }

  static std::string key_file() {
#ifdef FROSTMARCH_DEV_UPDATE_PRIVATE_KEY
    return FROSTMARCH_DEV_UPDATE_PRIVATE_KEY;
#else
    return {};
#endif
  }

  // The statement the operator tool publishes for this release, under the build tree's key.
  static std::string sign(std::string_view release, std::string version = "1.0.1") {
    return testing::signed_statement_with_pem(testing::statement_of(release, std::move(version)), key_file());
  }

  // Runs the copy, not the built program, because a successful update overwrites the file it was
  // started from.
  testing::CliRun update() {
    testing::CliOptions options;
    options.program = launcher_;
    options.working_dir = std::filesystem::temp_directory_path();  // not the launcher's folder
    return testing::run_cli({"perform_launcher_update"}, options);
  }

  testing::NginxCdn cdn_;
  testing::TempFolder folder_;
  std::filesystem::path launcher_;
  std::string old_launcher_;
};

TEST_F(CliSelfUpdate, ASignedReleaseReplacesTheExecutableAndIsStartedInItsFolder) {
  cdn_.put("launcher/frostmarch-1.0.1", kRelease);
  cdn_.put("launcher/frostmarch-1.0.1.sig", sign(kRelease));

  const testing::CliRun run = update();
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(run.lines.empty()) << run.out;  // the process ends before any reply
  // The new release runs as a process of its own and may write its file after the command has
  // ended, hence the wait. It is an ASSERT because the next line reads that file.
  ASSERT_TRUE(testing::wait_for_file(folder_ / "started"));
  // pwd ends its line with a newline. The folder has to be the launcher's, although the update was
  // run from the temporary folder.
  EXPECT_EQ(read_file(folder_ / "started"), folder_.path().string() + "\n");
  EXPECT_EQ(read_file(launcher_), kRelease);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "wow-frostmarch-launcher-new.exe"));
}

TEST_F(CliSelfUpdate, UnsignedWronglySignedRelabelledOrTruncatedReleasesAreRefusedAndDeleted) {
  struct Case {
    const char* what;
    std::string served;
    std::optional<std::string> signature;
    std::string reason;
  };
  // In each case one thing is wrong and the reason must name it. The truncated case serves the
  // first 12 bytes, up to "pw" in the second line, under a statement made for the whole release.
  const Case cases[] = {
      {"unsigned", kRelease, std::nullopt, "its signed statement could not be fetched (404 Not Found "},
      {"signed with another key", kRelease, testing::signed_statement(testing::statement_of(kRelease, "1.0.1")),
       "its statement is not signed with this launcher's release key"},
      {"bare old-style signature", kRelease, testing::sign_release_with_pem(kRelease, key_file()),
       "it carries only an old-style signature"},
      {"older release relabelled", kRelease, sign(kRelease, "0.9"), "its statement names version 0.9"},
      {"truncated", kRelease.substr(0, 12), sign(kRelease), "the downloaded program has 12 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The CDN is shared by the cases, so the statement of the case before must go or an unsigned
    // release would be served with it. Removing a file that is not there, as in the first round,
    // is no error.
    std::filesystem::remove(cdn_.objects() / "launcher" / "frostmarch-1.0.1.sig");
    cdn_.put("launcher/frostmarch-1.0.1", c.served);
    if (c.signature) cdn_.put("launcher/frostmarch-1.0.1.sig", *c.signature);

    const testing::CliRun run = update();
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_THAT(run.error(), ::testing::StartsWith("The new launcher failed verification: "));
    EXPECT_THAT(run.error(), ::testing::HasSubstr(c.reason));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole executables.
    EXPECT_TRUE(read_file(launcher_) == old_launcher_);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "wow-frostmarch-launcher-new.exe"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "started"));
  }
}

}  // namespace
}  // namespace frostmarch
