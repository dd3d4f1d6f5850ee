// What the launcher's window does once launch_wow has started the game, as the player chose.
#include <gtest/gtest.h>

#include "commands/dispatcher.hpp"
#include "config/launcher_preferences.hpp"
#include "game/game_commands.hpp"
#include "support/fake_platform.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

// Saves a choice, runs launch_wow through the dispatcher and compares the reply. The choice is
// never passed to the command, so it can reach the reply only through the saved preferences. The
// last two cases repeat Minimise and Close with a failing start and expect no window change.
TEST(AfterLaunch, TheWindowFollowsThePlayersChoiceOnlyOnceTheGameHasStarted) {
  struct Case {
    const char* what;
    AfterLaunch choice;
    bool starts;
    bool minimised;
    // Zero is expected for a started game with Close; an empty value means the reply asks for no
    // exit.
    std::optional<int> exit_status;
  };
  const Case cases[] = {
      {"stay open", AfterLaunch::Stay, true, false, std::nullopt},
      {"minimise", AfterLaunch::Minimise, true, true, std::nullopt},
      {"close", AfterLaunch::Close, true, false, 0},
      {"minimise, but the game did not start", AfterLaunch::Minimise, false, false, std::nullopt},
      {"close, but the game did not start", AfterLaunch::Close, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder game, settings;
    testing::write_file(game / "Wow.exe", "#!/bin/sh\n");
    testing::FakePlatform platform;
    platform.exe_path = game / "wow-frostmarch-launcher";
    // Has to be set before the preferences are saved, so that saving and launching both see this
    // round's temporary settings folder.
    platform.env = {{testing::kUserSettingsVariable, settings.path().string()}};
    // Makes the fake's process start fail, which must also turn the command's own outcome into an
    // error.
    if (!c.starts) platform.spawn_outcome = make_error("No such file or directory");
    ASSERT_TRUE(save_launcher_preferences(platform, {.afterLaunch = c.choice}).ok());

    auto state = std::make_shared<AppState>();
    Workers workers{platform, state};
    const CommandContext context{platform, std::make_shared<testing::RecordingEventSink>(), state, workers};
    const Reply reply = Dispatcher(game_commands()).dispatch("launch_wow", nlohmann::json::object(), context);

    EXPECT_EQ(reply.outcome.ok(), c.starts);
    EXPECT_EQ(reply.minimise_window, c.minimised);
    EXPECT_EQ(reply.exit_status, c.exit_status);
  }
}

}  // namespace
}  // namespace frostmarch
