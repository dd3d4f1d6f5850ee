/*
 * Checks how the player's launcher preferences are parsed, written, located, saved and applied.
 * Text goes through a strict parser that yields either a complete set of values or an error, and
 * loading turns such an error into the defaults. The connection count falls back to the operator's
 * configuration, while the download limit is copied into a budget shared by the whole process. The
 * tests that touch the disk point the fake platform's environment at a temporary folder first,
 * because the file's place is worked out from those variables. The last test must clear the shared
 * budget again.
 */
#include "config/launcher_preferences.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"
#include "core/byte_budget.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

TEST(LauncherPreferences, TheFileIsReadStrictlyAndWhollyOrNotAtAll) {
  struct Case {
    const char* text;
    bool taken;
    std::optional<std::uint64_t> limit;
    std::optional<unsigned> connections;
    AfterLaunch after_launch;
  };
  // Both are empty optionals: no download limit, and no connection count chosen by the player,
  // which leaves the operator's to apply.
  constexpr std::optional<std::uint64_t> kOff;
  constexpr std::optional<unsigned> kOperators;
  // The rows sit on the edges of each range: a limit of 1000 is taken and 999 refused, connections
  // 1 and 8 are taken and 0 and 9 refused. An unknown member is passed over, but a repeated key,
  // text after the object, a fraction or exponent, an unknown word or a byte that is not UTF-8
  // refuses the whole text. In refused rows the last three columns are never compared.
  const Case cases[] = {
      {"{}", true, kOff, kOperators, AfterLaunch::Stay},
      {R"({"downloadLimit": 5000000, "connections": 2, "afterLaunch": "minimise"})", true, 5000000, 2, AfterLaunch::Minimise},
      {R"({"downloadLimit": null, "connections": 8, "afterLaunch": "close"})", true, kOff, 8, AfterLaunch::Close},
      {R"({"downloadLimit": 1000, "connections": 1, "somethingNewer": [1]})", true, 1000, 1, AfterLaunch::Stay},
      {R"({"downloadLimit": 999})", false, kOff, kOperators, AfterLaunch::Stay},
      {R"({"downloadLimit": -5})", false, kOff, kOperators, AfterLaunch::Stay},
      {R"({"downloadLimit": "5 MB/s"})", false, kOff, kOperators, AfterLaunch::Stay},
      {R"({"downloadLimit": 1.5e6})", false, kOff, kOperators, AfterLaunch::Stay},
      {R"({"connections": 0})", false, kOff, kOperators, AfterLaunch::Stay},
      {R"({"connections": 9})", false, kOff, kOperators, AfterLaunch::Stay},
      {R"({"afterLaunch": "minimize"})", false, kOff, kOperators, AfterLaunch::Stay},
      {R"({"afterLaunch": "close", "afterLaunch": "stay"})", false, kOff, kOperators, AfterLaunch::Stay},
      {R"({"connections": 2} {})", false, kOff, kOperators, AfterLaunch::Stay},
      {R"([4])", false, kOff, kOperators, AfterLaunch::Stay},
      {"", false, kOff, kOperators, AfterLaunch::Stay},
      {"{\"afterLaunch\": \"st\xff\"}", false, kOff, kOperators, AfterLaunch::Stay},
  };
  for (const Case& c : cases) {
    const auto read = parse_launcher_preferences(c.text);
    // This has to hold before the value is used: a row expected to be taken but refused would
    // otherwise go unnoticed at the continue below.
    ASSERT_EQ(read.ok(), c.taken) << c.text;
    if (!read) {
      EXPECT_FALSE(read.error().empty()) << c.text;
      continue;
    }
    EXPECT_EQ(read->downloadLimit, c.limit) << c.text;
    EXPECT_EQ(read->connections, c.connections) << c.text;
    EXPECT_EQ(read->afterLaunch, c.after_launch) << c.text;
  }
}

TEST(LauncherPreferences, WhatIsWrittenReadsBackTheSame) {
  // The first entry has every member at its default, so unset values must also survive being
  // written and read.
  const LauncherPreferences written[] = {
      {},
      {.downloadLimit = 2'000'000, .connections = 3, .afterLaunch = AfterLaunch::Close},
      {.downloadLimit = std::nullopt, .connections = 8, .afterLaunch = AfterLaunch::Minimise},
  };
  for (const LauncherPreferences& preferences : written) {
    const std::string text = launcher_preferences_text(preferences);
    const auto read = parse_launcher_preferences(text);
    ASSERT_TRUE(read.ok()) << text;
    EXPECT_EQ(read->downloadLimit, preferences.downloadLimit) << text;
    EXPECT_EQ(read->connections, preferences.connections) << text;
    EXPECT_EQ(read->afterLaunch, preferences.afterLaunch) << text;
  }
}

TEST(LauncherPreferences, TheOperatorsConnectionsApplyUntilThePlayerChoosesWithinOneToEight) {
  LauncherConfig config;
  // With neither side choosing, the configuration's own default gives 4.
  EXPECT_EQ(preferred_connections({}, config), 4u);
  config.downloadConnections = 16;
  // The operator's 16 is above the range and is cut to 8.
  EXPECT_EQ(preferred_connections({}, config), 8u);
  // The player's 2 wins although the configuration still says 16.
  EXPECT_EQ(preferred_connections({.connections = 2}, config), 2u);
}

TEST(LauncherPreferences, TheFileLivesInTheUsersSettingsFolderBesideTheWindowState) {
  testing::FakePlatform platform;
#ifdef _WIN32
  platform.env = {{"LOCALAPPDATA", "C:/Users/player/AppData/Local"}};
  EXPECT_EQ(*launcher_preferences_file(platform),
            std::filesystem::path("C:/Users/player/AppData/Local") / build::kAppId / "launcher-preferences.json");
#else
  platform.env = {{"HOME", "/home/player"}};
  EXPECT_EQ(*launcher_preferences_file(platform),
            std::filesystem::path("/home/player/.config") / build::kAppId / "launcher-preferences.json");
  // HOME is still set here, so this shows that XDG_CONFIG_HOME comes first when both are present.
  platform.env["XDG_CONFIG_HOME"] = "/elsewhere/settings";
  EXPECT_EQ(*launcher_preferences_file(platform),
            std::filesystem::path("/elsewhere/settings") / build::kAppId / "launcher-preferences.json");
  platform.env["XDG_CONFIG_HOME"] = "relative/settings";  // not absolute: passed over, as the desktop does
  // Going up twice drops the file name and the application's folder, leaving the settings folder
  // that was chosen, here the one under HOME.
  EXPECT_EQ(launcher_preferences_file(platform)->parent_path().parent_path(), "/home/player/.config");
#endif
  // With no variable left to build a path from, the result is an error, not a path relative to the
  // working folder.
  platform.env.clear();
  EXPECT_FALSE(launcher_preferences_file(platform).ok());
}

TEST(LauncherPreferences, SavedPreferencesLoadAndADamagedFileLoadsAsTheDefaults) {
  testing::TempFolder folder;
  testing::FakePlatform platform;
  // This variable sends the preferences file into the temporary folder, so the user's real
  // settings are not touched.
  platform.env = {{testing::kUserSettingsVariable, folder.path().string()}};
  EXPECT_EQ(load_launcher_preferences(platform).downloadLimit, std::nullopt);  // never saved

  // Each value differs from its default, so a load that fell back to the defaults could not pass
  // the checks below.
  ASSERT_TRUE(save_launcher_preferences(platform, {.downloadLimit = 5'000'000, .connections = 6,
                                                   .afterLaunch = AfterLaunch::Minimise})
                  .ok());
  const auto file = *launcher_preferences_file(platform);
  const auto loaded = load_launcher_preferences(platform);
  EXPECT_EQ(loaded.downloadLimit, 5'000'000u);
  EXPECT_EQ(loaded.connections, 6u);
  EXPECT_EQ(loaded.afterLaunch, AfterLaunch::Minimise);

  // The first text lacks its closing brace; the second is one byte over the size limit.
  const std::string damaged[] = {R"({"downloadLimit": 5000000, "connections": 6)",
                                 std::string(kMaxPreferencesBytes + 1, ' ')};
  for (const std::string& text : damaged) {
    // This overwrites the good file saved above, so the loop also shows that neither the 5000000
    // nor the 6 from before is carried over.
    testing::write_file(file, text);
    const auto fallback = load_launcher_preferences(platform);
    EXPECT_EQ(fallback.downloadLimit, std::nullopt);
    EXPECT_EQ(fallback.connections, std::nullopt);
    EXPECT_EQ(fallback.afterLaunch, AfterLaunch::Stay);
  }
}

TEST(LauncherPreferences, AStartingDownloadTakesTheSavedLimitIntoTheSharedBudget) {
  testing::TempFolder folder;
  testing::FakePlatform platform;
  platform.env = {{testing::kUserSettingsVariable, folder.path().string()}};
  // The empty limit stands between two numbers on purpose: following it must lift the 2000000 set
  // just before, not leave it in force.
  const std::optional<std::uint64_t> limits[] = {2'000'000, std::nullopt, 1000};
  for (const auto& limit : limits) {
    ASSERT_TRUE(save_launcher_preferences(platform, {.downloadLimit = limit}).ok());
    EXPECT_EQ(follow_launcher_preferences(platform).downloadLimit, limit);
    EXPECT_EQ(download_budget().limit(), limit);
  }
  download_budget().set_limit(std::nullopt);  // the process's other tests download freely
}

}  // namespace
}  // namespace frostmarch
