// The launcher's folders in the player's profile, from the environment as each system names them.
#include "config/user_folders.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"
#include "support/fake_platform.hpp"

namespace frostmarch {
namespace {

namespace fs = std::filesystem;

// One row of the table: the environment the fake platform is given, and the folders expected from
// it. The label goes into the failure trace.
struct FolderCase {
  const char* label;
  std::map<std::string, std::string> env;
  std::optional<fs::path> settings;  // nullopt: refused
  std::optional<fs::path> log;
};

// Each expected path ends in this id; the log folder adds "logs" below it, so settings and logs
// stay apart even under one parent.
const fs::path kApp = build::kAppId;

#ifdef _WIN32
const FolderCase kCases[] = {
    {"local application data", {{"LOCALAPPDATA", "C:\\Users\\Ann\\AppData\\Local"}},
     fs::path("C:\\Users\\Ann\\AppData\\Local") / kApp, fs::path("C:\\Users\\Ann\\AppData\\Local") / kApp / "logs"},
    {"none", {}, std::nullopt, std::nullopt},
};
#else
// The first row sets HOME as well, so it passes only if the XDG values win. In the last row the
// relative value counts as unset and there is no HOME to fall back on, so both folders are
// refused.
const FolderCase kCases[] = {
    {"XDG folders", {{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_STATE_HOME", "/state"}, {"HOME", "/home/ann"}},
     fs::path("/cfg") / kApp, fs::path("/state") / kApp / "logs"},
    {"the home folder's defaults", {{"HOME", "/home/ann"}},
     fs::path("/home/ann/.config") / kApp, fs::path("/home/ann/.local/state") / kApp / "logs"},
    // The XDG rules: a relative or empty value counts as unset.
    {"relative XDG folders", {{"XDG_CONFIG_HOME", "cfg"}, {"XDG_STATE_HOME", ""}, {"HOME", "/home/ann"}},
     fs::path("/home/ann/.config") / kApp, fs::path("/home/ann/.local/state") / kApp / "logs"},
    {"none", {{"XDG_STATE_HOME", "state"}}, std::nullopt, std::nullopt},
};
#endif

TEST(UserFolders, SettingsAndLogFoldersFollowTheSystemsNames) {
  for (const FolderCase& row : kCases) {
    SCOPED_TRACE(row.label);
    testing::FakePlatform platform;
    platform.env = row.env;
    const auto settings = user_settings_folder(platform);
    const auto log = launcher_log_folder(platform);
    // Asserted, not expected: the dereferences below need both sides to agree that a folder
    // exists.
    ASSERT_EQ(settings.ok(), row.settings.has_value());
    ASSERT_EQ(log.ok(), row.log.has_value());
    if (row.settings) {
      EXPECT_EQ(*settings, *row.settings);
    }
    if (row.log) {
      EXPECT_EQ(*log, *row.log);
    }
  }
}

}  // namespace
}  // namespace frostmarch
