/*
 * Pins down how the game's settings file is split, read, rewritten and created, and which values
 * may be written into it. Reading is lenient about letter case in SET, line ends and quotes, while
 * keys keep their exact case. Rewriting touches the four screen settings and carries the other
 * lines over. The expected texts are compared byte for byte, line ends included.
 */
#include "game/config_wtf.hpp"
#include "game/game_file_value.hpp"

#include <gtest/gtest.h>

namespace frostmarch {
namespace {

// One carriage return goes, and only directly before a line feed: "a\r\r\n" keeps its first one,
// and so does a last line that has no line feed. A final line feed opens no further empty line.
TEST(ConfigWtf, SplitsLinesAtLineFeedsDroppingOneCarriageReturn) {
  struct Case {
    const char* text;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\n\nb", {"a", "", "b"}},
      {"a\r\r\nb\r", {"a\r", "b\r"}},
      {"\n\n", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_config_lines(c.text), c.lines) << c.text;
}

// Keys differ by case, so gxResolution and gxresolution are two settings, and the last
// gxResolution line wins. A key ends at a blank or a tab, and the value loses its surrounding
// quotes, even doubled ones. No blank after SET, or no value after the key, means no setting.
TEST(ConfigWtf, ReadsSettingLines) {
  auto settings = parse_config_wtf(
      "SET gxResolution \"1024x768\"\n"
      "  set   gxRefresh    \"75\"  \r\n"
      "Set gxWindow \"\"0\"\"\n"
      "SETgxMaximize \"1\"\n"
      "SET lonelykey\n"
      "SET  spaced \"x\"\n"
      "SET gxresolution \"640x480\"\n"
      "SET key\tvalue with blanks\n"
      "SET gxResolution \"800x600\"\n"
      "# comment\n");
  const ConfigWtfSettings expected = {
      {"gxResolution", "800x600"}, {"gxWindow", "0"}, {"gxresolution", "640x480"}, {"key", "value with blanks"}};
  // The size check shows that the ignored lines left nothing behind; the loop alone would miss
  // extra keys.
  EXPECT_EQ(settings.size(), expected.size());
  for (const auto& [key, value] : expected) EXPECT_EQ(settings.at(key), value) << key;
  // "  set   gxRefresh" and "SET  spaced": the key after "SET " is empty, so the line is no setting
}

// A missing flag counts as "1", and anything but "1" after trimming counts as off. gxWindow is
// decisive: when it is off the mode is fullscreen whatever gxMaximize says. With gxMaximize "2"
// alone, the window is on and maximising off, hence windowed.
TEST(ConfigWtf, WindowModeFromFlags) {
  struct Case {
    ConfigWtfSettings settings;
    const char* mode;
  };
  const Case cases[] = {
      {{}, "maximized"},
      {{{"gxWindow", "1"}, {"gxMaximize", "0"}}, "windowed"},
      {{{"gxWindow", " 1 "}, {"gxMaximize", "1"}}, "maximized"},
      {{{"gxWindow", "0"}, {"gxMaximize", "1"}}, "fullscreen"},
      {{{"gxWindow", "yes"}}, "fullscreen"},
      {{{"gxMaximize", "2"}}, "windowed"},
  };
  for (const auto& c : cases) EXPECT_EQ(window_mode_of(c.settings), c.mode);
}

// Mode names are matched exactly; "Windowed", an empty name and unknown ones all become maximized.
// Resolution and refresh rate are trimmed.
TEST(ConfigWtf, WindowModeToFlags) {
  struct Case {
    const char* mode;
    const char* window;
    const char* maximize;
  };
  const Case cases[] = {{"windowed", "1", "0"}, {"fullscreen", "0", "0"}, {"maximized", "1", "1"},
                        {"Windowed", "1", "1"}, {"", "1", "1"},          {"bogus", "1", "1"}};
  for (const auto& c : cases) {
    auto settings = screen_settings_for(" 1920x1080\t", " 60 ", c.mode);
    EXPECT_EQ(settings.window, c.window) << c.mode;
    EXPECT_EQ(settings.maximize, c.maximize) << c.mode;
    EXPECT_EQ(settings.resolution, "1920x1080");
    EXPECT_EQ(settings.refresh, "60");
  }
}

// Settings found are replaced in place, and those not found are appended in a fixed order.
TEST(ConfigWtf, RewriteReplacesTheFourKeysAndKeepsEveryOtherLine) {
  auto settings = screen_settings_for("1920x1080", "60", "windowed");
  EXPECT_EQ(rewrite_config_wtf("set gxResolution \"800x600\"\n", settings),
            "SET gxResolution \"1920x1080\"\r\nSET gxRefresh \"60\"\r\nSET gxWindow \"1\"\r\nSET gxMaximize \"0\"\r\n");
  // The differently cased gxresolution and the gxWindow line without a value do not count as
  // found, so both settings are appended at the end. Both gxMaximize lines are replaced. Kept
  // lines also get "\r\n", even the last one, which had no line end.
  EXPECT_EQ(rewrite_config_wtf("SET gxresolution \"800x600\"\r\n  SET gxRefresh   \"144\"\nSET gamma \"1\"\n"
                               "SET gxWindow\nSET gxMaximize \"1\"\nSET gxMaximize \"1\"\n\ttrailing text  ",
                               settings),
            "SET gxresolution \"800x600\"\r\nSET gxRefresh \"60\"\r\nSET gamma \"1\"\r\nSET gxWindow\r\n"
            "SET gxMaximize \"0\"\r\nSET gxMaximize \"0\"\r\n\ttrailing text  \r\n"
            "SET gxResolution \"1920x1080\"\r\nSET gxWindow \"1\"\r\n");
  EXPECT_EQ(new_config_wtf(screen_settings_for("1280x720", "75", "fullscreen")),
            "SET gxResolution \"1280x720\"\r\nSET gxRefresh \"75\"\r\nSET gxWindow \"0\"\r\nSET gxMaximize \"0\"\r\n");
}

TEST(ConfigWtf, DefaultTemplate) {
  const std::string expected =
      "SET locale \"enUS\"\nSET realmList \"192.0.2.7\"\nSET hwDetect \"0\"\nSET gxRefresh \"60\"\n"
      "SET gxResolution \"2560x1440\"\nSET gxWindow \"1\"\nSET gxMaximize \"1\"\n"
      "SET gxMultisampleQuality \"0.000000\"\nSET gxFixLag \"0\"\nSET videoOptionsVersion \"3\"\nSET movie \"0\"\n"
      "SET Gamma \"1.000000\"\nSET readTOS \"1\"\nSET readEULA \"1\"\nSET showToolsUI \"1\"\n"
      "SET Sound_OutputDriverName \"System Default\"\nSET Sound_MasterVolume \"0.500000\"\n"
      "SET Sound_MusicVolume \"0.40000000596046\"\nSET Sound_AmbienceVolume \"0.60000002384186\"\n"
      "SET farclip \"397\"\nSET specular \"1\"\nSET groundEffectDensity \"24\"\nSET projectedTextures \"1\"\n";
  EXPECT_EQ(default_config_wtf("192.0.2.7", {2560, 1440}), expected);
  // An unknown height discards the width too: 2560 by 0 becomes 1920x1080, not a mix of both.
  auto unknown_height = parse_config_wtf(default_config_wtf("", {2560, 0}));
  EXPECT_EQ(unknown_height.at("gxResolution"), "1920x1080");
  EXPECT_EQ(unknown_height.at("realmList"), "");
  // One setting for each of the template's 23 lines, so none is unreadable or repeated, and the
  // empty realmList still counts.
  EXPECT_EQ(unknown_height.size(), 23u);
}

// A quote or a line feed would end the value early and let the rest be read as a setting of its
// own. The check goes by characters, not bytes: the dash contains the bytes 80 and 94 and is
// allowed, while C2 85 is one control character and is refused.
TEST(GameFileValue, OnlyTextThatStaysOneQuotedValue) {
  struct Case {
    const char* value;
    bool plain;
  };
  const Case cases[] = {
      {"1920x1080", true},
      {"logon.frostmarch.example", true},
      {"", true},
      {"S\xC3\xBC" "dwind \xE2\x80\x94 realm", true},  // UTF-8 letters and dashes
      {"1920x1080\nSET realmList \"evil\"", false},
      {"a\rb", false},
      {"a\tb", false},
      {"a\x7F", false},
      {"a\"b", false},
      {"a\xC2\x85" "b", false},  // NEXT LINE, a C1 control
      {"\xC2\xA0", true},        // NO-BREAK SPACE is no control
  };
  for (const auto& c : cases) EXPECT_EQ(is_plain_game_file_value(c.value), c.plain) << c.value;
  // The explicit length carries the zero byte into the check; a plain C string would stop at "a".
  EXPECT_EQ(is_plain_game_file_value(std::string_view("a\0b", 3)), false);
}

// If the three mark bytes counted as text, the first line would not begin with SET, and the
// rewrite would append a second gxResolution instead of replacing the first.
TEST(ConfigWtf, AByteOrderMarkIsNoPartOfTheFirstLineAndStays) {
  const std::string text = "\xEF\xBB\xBFSET gxResolution \"800x600\"\nSET locale \"enUS\"\n";
  EXPECT_EQ(parse_config_wtf(text).at("gxResolution"), "800x600");
  EXPECT_EQ(rewrite_config_wtf(text, screen_settings_for("1920x1080", "60", "windowed")),
            "\xEF\xBB\xBFSET gxResolution \"1920x1080\"\r\nSET locale \"enUS\"\r\nSET gxRefresh \"60\"\r\n"
            "SET gxWindow \"1\"\r\nSET gxMaximize \"0\"\r\n");
}

}  // namespace
}  // namespace frostmarch
