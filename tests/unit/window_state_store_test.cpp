// The window state store: a file the player or a crash may have spoiled is read as no saved state,
// never as a reason not to start.
#include <gtest/gtest.h>

#include "shell/host/window_state_store.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// A round trip through the file, starting from one that already holds another window's entry. The
// negative x must survive, since a window can stand left of the main screen.
TEST(WindowStateStore, KeepsOtherWindowsEntriesAndReadsBackWhatItWrote) {
  TempFolder folder;
  const auto file = folder.path() / "window-state.json";
  // This entry would not do as a saved state itself; the save has to carry it over all the same.
  write_file(file, R"({"other": {"width": 1}})");
  ASSERT_TRUE(save_window_state(file, "main", {.width = 900, .height = 600, .x = -20, .y = 40, .maximized = true}).ok());
  const auto state = load_window_state(file, "main");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->width, 900);
  EXPECT_EQ(state->height, 600);
  EXPECT_EQ(state->x, -20);
  EXPECT_EQ(state->y, 40);
  EXPECT_TRUE(state->maximized);
  EXPECT_NE(read_file(file).find("\"other\""), std::string::npos);
}

// Bad JSON, a wrong shape, or a missing or unusable number gives no state at all. A "maximized" of
// the wrong type is milder: the entry is still read, and the flag falls back to false.
TEST(WindowStateStore, ASpoiledFileIsNoSavedState) {
  struct Case {
    const char* text;
    bool read;
  };
  const Case cases[] = {
      {"", false},
      {"{not json", false},
      {"[1, 2]", false},
      {R"({"main": 3})", false},
      {R"({"main": {"width": 900, "height": 600, "x": 0}})", false},                  // no y
      {R"({"main": {"width": 0, "height": 600, "x": 0, "y": 0}})", false},            // no size
      {R"({"main": {"width": "900", "height": 600, "x": 0, "y": 0}})", false},        // a text
      {R"({"main": {"width": 900, "height": 600, "x": 0, "y": 0, "maximized": "yes"}})", true},
      {R"({"main": {"width": 900, "height": 600, "x": 0, "y": 0, "maximized": null}})", true},
  };
  TempFolder folder;
  const auto file = folder.path() / "window-state.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each row overwrites the same file, so nothing of the previous row is left to be read.
    write_file(file, c.text);
    const auto state = load_window_state(file, "main");
    EXPECT_EQ(state.has_value(), c.read);
    if (state) EXPECT_FALSE(state->maximized);
  }
}

}  // namespace
}  // namespace frostmarch
