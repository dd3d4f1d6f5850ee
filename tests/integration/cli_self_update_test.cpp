// The self-update end to end: a copy of frostmarch-cli in a launcher folder of its own asks nginx for
// a newer release, checks its signature against the key built into it, and replaces itself.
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

class CliSelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef FROSTMARCH_DEV_UPDATE_PRIVATE_KEY
    GTEST_SKIP() << "this build checks releases against the operator's key, which the tests cannot sign with";
#endif
    launcher_ = folder_ / "Frostmarch Launcher";
    std::filesystem::copy_file(testing::cli_program(), launcher_);
    old_launcher_ = read_file(launcher_);
    write_file(folder_ / "config.json", R"({"cdnBaseUrl":")" + cdn_.base_url() + R"("})");
    cdn_.put("launcher/latest.json", R"({"version":"1.0.1","file":"launcher/frostmarch-1.0.1"})");
  }

  std::string sign(std::string_view release) const {
#ifdef FROSTMARCH_DEV_UPDATE_PRIVATE_KEY
    return testing::sign_release_with_pem(release, FROSTMARCH_DEV_UPDATE_PRIVATE_KEY);
#else
    return {};
#endif
  }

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
  cdn_.put("launcher/frostmarch-1.0.1.sig", sign(kRelease) + "\n");

  const testing::CliRun run = update();
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(run.lines.empty()) << run.out;  // the process ends before any reply
  ASSERT_TRUE(testing::wait_for_file(folder_ / "started"));
  EXPECT_EQ(read_file(folder_ / "started"), folder_.path().string() + "\n");
  EXPECT_EQ(read_file(launcher_), kRelease);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "wow-frostmarch-launcher-new.exe"));
}

TEST_F(CliSelfUpdate, UnsignedWronglySignedOrTruncatedReleasesAreRefusedAndDeleted) {
  struct Case {
    const char* what;
    std::string served;
    std::optional<std::string> signature;
  };
  const Case cases[] = {
      {"unsigned", kRelease, std::nullopt},
      {"signed with another key", kRelease, testing::sign_release(kRelease)},
      {"truncated", kRelease.substr(0, 12), sign(kRelease)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(cdn_.objects() / "launcher" / "frostmarch-1.0.1.sig");
    cdn_.put("launcher/frostmarch-1.0.1", c.served);
    if (c.signature) cdn_.put("launcher/frostmarch-1.0.1.sig", *c.signature);

    const testing::CliRun run = update();
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(run.error(), kVerificationFailed);
    EXPECT_TRUE(read_file(launcher_) == old_launcher_);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "wow-frostmarch-launcher-new.exe"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "started"));
  }
}

}  // namespace
}  // namespace frostmarch
