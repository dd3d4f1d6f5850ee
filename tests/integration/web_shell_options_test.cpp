// The web shell's command line, read at its start and written again for the launcher that takes its
// place after a self-update.
#include "shell/web/web_shell_options.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace frostmarch {
namespace {

using Words = std::vector<std::string>;

TEST(WebShellOptions, TheSuccessorIsStartedOnTheSamePortForTheSameFolderAndWindow) {
  const std::string here = std::filesystem::current_path().string();
  const struct {
    const char* what;
    Words given;
    int listening_port;  // the port the running shell listens on
    Words successor;
  } cases[] = {
      {"no options: the default port", {}, 1430, {"--port", "1430"}},
      {"a port of its own choice", {"--port", "0"}, 43117, {"--port", "43117"}},
      {"every option",
       {"--browser-window", "webview2-missing", "--game-dir", "/games/Frost march", "--port", "5000", "--screen",
        "1920x1080"},
       5000,
       {"--port", "5000", "--game-dir", "/games/Frost march", "--screen", "1920x1080", "--browser-window",
        "webview2-missing"}},
      {"a relative game folder becomes absolute", {"--game-dir", "game", "--browser-window", "webview2-present"}, 1430,
       {"--port", "1430", "--game-dir", (std::filesystem::path(here) / "game").string(), "--browser-window",
        "webview2-present"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto options = parse_web_shell_options(c.given);
    ASSERT_TRUE(options);
    EXPECT_EQ(web_shell_arguments(*options, c.listening_port), c.successor);
    // Read again, the successor's words describe the same launcher.
    const auto again = parse_web_shell_options(c.successor);
    ASSERT_TRUE(again);
    EXPECT_EQ(web_shell_arguments(*again, c.listening_port), c.successor);
  }
}

TEST(WebShellOptions, RefusesWhatItDoesNotKnow) {
  const Words refused[] = {
      {"--port"},
      {"--port", "65536"},
      {"--port", "-1"},
      {"--browser-window", "edge"},
      {"--screen", "big"},
      {"--verbose", "yes"},
  };
  for (const auto& words : refused) EXPECT_FALSE(parse_web_shell_options(words)) << words[0];
}

}  // namespace
}  // namespace frostmarch
