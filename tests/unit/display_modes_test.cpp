/*
 * Checks how the player's screen size is merged into the fixed list of resolutions, that the other
 * display lists are constant, and the exact bytes of the realmlist file.
 */
#include "game/display_modes.hpp"

#include <gtest/gtest.h>

#include "game/realmlist.hpp"

namespace frostmarch {
namespace {

TEST(DisplayModes, TheScreenSizeJoinsTheSortedList) {
  // Sorted from large to small by width, then by height: 2560x1440 stands before 2560x1080.
  const std::vector<std::string> standard = {"3840x2160", "2560x1440", "2560x1080", "1920x1080", "1680x1050",
                                             "1600x900",  "1440x900",  "1366x768",  "1280x1024", "1280x720"};
  struct Case {
    ScreenSize screen;
    const char* added;    // nullptr when nothing is added
    std::size_t before;   // index of the entry it is placed in front of
  };
  // A size already listed, or one with a zero side, adds nothing. 1920x1200 goes to index 3, just
  // ahead of 1920x1080, and 800x600 to index 10, the end.
  const Case cases[] = {
      {{1920, 1080}, nullptr, 0}, {{0, 0}, nullptr, 0},     {{1366, 768}, nullptr, 0}, {{1920, 0}, nullptr, 0},
      {{1920, 1200}, "1920x1200", 3}, {{1280, 800}, "1280x800", 9}, {{5120, 2880}, "5120x2880", 0},
      {{800, 600}, "800x600", 10},
  };
  for (const auto& c : cases) {
    auto expected = standard;
    if (c.added) expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.before), c.added);
    EXPECT_EQ(display_resolutions(c.screen), expected) << c.screen.width << "x" << c.screen.height;
  }
}

TEST(DisplayModes, FixedListsAreTheSameEverywhere) {
  auto modes = display_modes({1280, 800});
  EXPECT_EQ(modes["refresh_rates"].dump(), R"(["60","75","120","144","165","240"])");
  EXPECT_EQ(modes["window_modes"].dump(),
            R"([["fullscreen","Fullscreen"],["windowed","Windowed"],["maximized","Maximized window"]])");
  // 1280x800 is not among the ten standard sizes, so it makes eleven.
  EXPECT_EQ(modes["resolutions"].size(), 11u);
}

TEST(RealmlistFile, OneLineWithCrLf) {
  EXPECT_EQ(realmlist_file_content("10.0.0.100"), "set realmlist 10.0.0.100\r\n");
  // 14 for "set realmlist ", 10 for the address and 2 for the line end.
  EXPECT_EQ(realmlist_file_content("10.0.0.100").size(), 26u);
  EXPECT_EQ(realmlist_file_content(""), "set realmlist \r\n");
  // The address is written as given, without trimming or escaping.
  EXPECT_EQ(realmlist_file_content(" logon.example \"x\""), "set realmlist  logon.example \"x\"\r\n");
}

}  // namespace
}  // namespace frostmarch
