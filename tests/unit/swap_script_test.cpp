#include "selfupdate/swap_script.hpp"

#include <gtest/gtest.h>

namespace frostmarch {
namespace {

TEST(SwapScript, IsExactlySevenLinesWithTheExecutableNameQuoted) {
  EXPECT_EQ(launcher_swap_script("My Launcher.exe"),
            "@echo off\n"
            "cd /d \"%~dp0.\"\n"
            "ping 127.0.0.1 -n 3 >nul\n"
            "copy /Y \"wow-frostmarch-launcher-new.exe\" \"My Launcher.exe\"\n"
            "start \"\" \"My Launcher.exe\"\n"
            "del \"wow-frostmarch-launcher-new.exe\"\n"
            "del \"%~f0\"\n");
}

}  // namespace
}  // namespace frostmarch
