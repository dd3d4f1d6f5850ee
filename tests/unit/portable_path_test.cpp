// Names from the CDN judged by the one rule every archive entry, patch destination and published
// release goes through; the Windows build runs the same table under Wine.
#include <gtest/gtest.h>

#include <string>

#include "core/portable_path.hpp"

namespace frostmarch {
namespace {

// The rule takes a path apart at both "/" and "\", skips empty parts and a lone ".", and judges
// each remaining part by itself, so the refusal quotes one part and not the path. A device name is
// matched in any letter case against what stands before the first dot, with blanks at its end
// dropped: "Data/Prn.tar.gz" is refused for "Prn" and "nul .txt" for "nul".
TEST(PortablePath, RefusesNamesWindowsWouldReadAsSomethingElse) {
  struct Case {
    std::string path;
    std::string why;  // the refusal's text
  };
  // This is one byte over the limit even before the extension: 201 + 4 for ".MPQ" makes the 205 in
  // the expected text. "Data/" is not counted, as the limit holds for one name and not for the
  // whole path.
  const std::string long_name(kMaxNameBytes + 1, 'n');
  // The first bad part decides the text: "\\?\C:\x" is refused for its "?" before "C:" is reached.
  // The row with a NUL byte passes explicit lengths (8 and 31), because a string built from a bare
  // literal would end at that byte. "\x01" "b" is written in two pieces because b is a hex digit
  // and would otherwise become part of the escape.
  const Case cases[] = {
      {"CON", "\"CON\" is a name Windows keeps for a device"},
      {"NUL", "\"NUL\" is a name Windows keeps for a device"},
      {"aux.txt", "\"aux.txt\" is a name Windows keeps for a device"},
      {"Data/com1.MPQ", "\"com1.MPQ\" is a name Windows keeps for a device"},
      {"Data\\lpt1", "\"lpt1\" is a name Windows keeps for a device"},
      {"Data/Prn.tar.gz", "\"Prn.tar.gz\" is a name Windows keeps for a device"},
      {"nul .txt", "\"nul .txt\" is a name Windows keeps for a device"},
      {"Data/CONIN$", "\"CONIN$\" is a name Windows keeps for a device"},
      {"conout$.log", "\"conout$.log\" is a name Windows keeps for a device"},
      {"COM0", "\"COM0\" is a name Windows keeps for a device"},
      {"Data/COM\xC2\xB9.MPQ", "\"COM\xC2\xB9.MPQ\" is a name Windows keeps for a device"},
      {"lpt\xC2\xB3", "\"lpt\xC2\xB3\" is a name Windows keeps for a device"},
      {"Data/trail.", "\"trail.\" ends with a dot, which Windows drops"},
      {"Data./x.MPQ", "\"Data.\" ends with a dot, which Windows drops"},
      {"Data/trail ", "\"trail \" ends with a blank, which Windows drops"},
      {"Data/x.MPQ:stream", "\"x.MPQ:stream\" holds ':', which Windows reads as a drive or a stream of a file"},
      {"Wow.exe:zone", "\"Wow.exe:zone\" holds ':', which Windows reads as a drive or a stream of a file"},
      {"./C:/Windows/evil.dll", "\"C:\" holds ':', which Windows reads as a drive or a stream of a file"},
      {"x/C:/evil.dll", "\"C:\" holds ':', which Windows reads as a drive or a stream of a file"},
      {"x/c:evil.dll", "\"c:evil.dll\" holds ':', which Windows reads as a drive or a stream of a file"},
      {"\\\\?\\C:\\x", "\"?\" holds '?', which Windows does not allow in a file name"},
      {"Data/a\x01" "b", "\"a\x01" "b\" holds a control character"},
      {std::string("Data/a\0b", 8), std::string("\"a\0b\" holds a control character", 31)},
      {"tab\there", "\"tab\there\" holds a control character"},
      {"del\x7F", "\"del\x7F\" holds a control character"},
      {"a<b", "\"a<b\" holds '<', which Windows does not allow in a file name"},
      {"a>b", "\"a>b\" holds '>', which Windows does not allow in a file name"},
      {"say\"so\"", "\"say\"so\"\" holds '\"', which Windows does not allow in a file name"},
      {"a|b", "\"a|b\" holds '|', which Windows does not allow in a file name"},
      {"why?", "\"why?\" holds '?', which Windows does not allow in a file name"},
      {"Data/*.MPQ", "\"*.MPQ\" holds '*', which Windows does not allow in a file name"},
      {"Data/" + long_name + ".MPQ", "a name in it is 205 bytes long, more than the 200 a file name may have"},
  };
  for (const auto& c : cases) {
    const Status checked = check_portable_path(c.path);
    // The texts are compared only for a path that was refused, so an accepted one ends the test
    // here and prints which it was.
    ASSERT_FALSE(checked) << c.path;
    EXPECT_EQ(checked.error(), c.why) << c.path;
  }
}

// Most of these come close to a refusal. A device name counts only when it is the whole text
// before the first dot, so "console.log", "com10.txt" and "lpt.txt" pass. Dots inside or in front
// of a name are kept by Windows, and letters outside ASCII are allowed.
TEST(PortablePath, AcceptsWhatEverySystemKeepsAsWritten) {
  // Exactly the limit is still accepted; together with the longer name in the refusals this holds
  // the limit from both sides.
  const std::string longest(kMaxNameBytes, 'n');
  const std::string accepted[] = {
      "Wow.exe", "Data/enUS/realmlist.wtf", "Data\\patch-4.MPQ", "./Data//x", "a..b/c..d",
      "console.log", "CONFIG.wtf", "auxiliary/x", "com10.txt", "lpt.txt", "COMx", "nul-free", ".hidden",
      "Interface/AddOns/Ärger/файл 游戏.lua", "Data/" + longest,
      // Where a path leads is judged by the rules of the game folder, not by this one.
      "../x", "/Data/x",
  };
  for (const auto& path : accepted) {
    const Status checked = check_portable_path(path);
    EXPECT_TRUE(checked) << path << ": " << checked.error();
  }
}

// Two names are twins when they become equal once letter case is ignored but still differ after
// separators and "." parts are evened out. Case is ignored beyond ASCII, in Latin, Greek and
// Cyrillic, but one letter is never widened into two: "straße" and "strasse" stay different files.
TEST(PortablePath, NamesThatDifferOnlyInLetterCaseAreTwins) {
  struct Case {
    const char* first;
    const char* second;
    bool twins;
  };
  const Case cases[] = {
      {"Data/a.MPQ", "data/A.mpq", true},
      {"./Data//a.MPQ", "DATA\\a.mpq", true},
      // One file on every system: the same name again, or written with other separators.
      {"Data/a.MPQ", "Data\\a.MPQ", false},
      {"./Data//a.MPQ", "Data/a.MPQ", false},
      {"Data/a.MPQ", "Data/a.MPQ", false},
      {"Interface/ÄRGER/Émile.lua", "interface/ärger/émile.lua", true},
      {"Data/ŁÓDŹ.MPQ", "Data/łódź.mpq", true},
      {"Interface/ΑΒΓ/ПРИВЕТ.lua", "interface/αβγ/привет.lua", true},
      {"Interface/Ёж.lua", "interface/ёж.lua", true},
      {"Data/a.MPQ", "Data/b.MPQ", false},
      {"Data/a.MPQ", "Data/a.MPQ/x", false},
      {"Data/straße.MPQ", "Data/strasse.MPQ", false},
  };
  for (const auto& c : cases) {
    // Each row needs its own set, since add remembers what it was given and "Data/a.MPQ" occurs in
    // several rows.
    CaseTwins names;
    EXPECT_EQ(names.add(c.first), std::nullopt) << c.first;
    const auto earlier = names.add(c.second);
    if (c.twins) {
      // The answer is the earlier name as it was first written: after "./Data//a.MPQ", adding
      // "DATA\a.mpq" returns "./Data//a.MPQ" and not a tidied form.
      EXPECT_EQ(earlier, std::optional<std::string>(c.first)) << c.first << " / " << c.second;
    } else {
      EXPECT_EQ(earlier, std::nullopt) << c.first << " / " << c.second;
    }
  }
}

}  // namespace
}  // namespace frostmarch
