#include "selfupdate/swap_script.hpp"

#include <gtest/gtest.h>

namespace frostmarch {
namespace {

// cmd reads the script in the OEM code page and expands "%": its text is fixed ASCII, whatever the
// launcher is called; the name comes in as %1 (tried for real under Wine by the Windows tests).
TEST(SwapScript, IsFixedAsciiWithLineFeedsAndTakesTheNameAsItsArgument) {
  const std::string script = launcher_swap_script();
  for (unsigned char c : script) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
  EXPECT_EQ(script.find('\r'), std::string::npos);
  EXPECT_TRUE(script.ends_with("del \"launcher-update.bat\"\n"));
  EXPECT_NE(script.find("move /Y \"wow-frostmarch-launcher-new.exe\" \"%~1\""), std::string::npos);
  EXPECT_NE(script.find("start \"\" \"%~1\""), std::string::npos);
}

}  // namespace
}  // namespace frostmarch
