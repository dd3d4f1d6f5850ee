// The launcher's swap script run for real: written as the update writes it, started through the
// system's cmd without a console, in folders whose names cmd would misread on its command line
// or in the script's text.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "core/files.hpp"
#include "platform/win32_platform.hpp"
#include "selfupdate/swap_script.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::wait_for_file;
using testing::write_file;

bool wait_until_gone(const std::filesystem::path& path, std::chrono::seconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class LauncherSwap : public ::testing::Test {
 protected:
  // The old and the new launcher: the stand-in program, told apart by a trailer.
  const std::string program_ = read_file(FROSTMARCH_MARK_STARTED);
  const std::string old_launcher_ = program_ + "old launcher";
  const std::string new_launcher_ = program_ + "new launcher";

  void place_old_launcher(const std::filesystem::path& folder, const std::string& exe_name) {
    std::filesystem::create_directories(folder);
    write_file(folder / utf8_path(exe_name), old_launcher_);
  }

  // Puts the new launcher and the script beside the old one and starts the script as the update does.
  void start_swap(const std::filesystem::path& folder, const std::string& exe_name, bool trailing_separator = false) {
    write_file(folder / kNewLauncherFileName, new_launcher_);
    write_file(folder / kSwapScriptFileName, launcher_swap_script());
    const auto given = trailing_separator ? utf8_path(utf8_text(folder) + "\\") : folder;
    auto started = Win32Platform().start_batch_script(given, kSwapScriptFileName, {exe_name});
    ASSERT_TRUE(started.ok()) << started.error();
  }

  // The launcher under its own name started, and the script and the temporary program gone.
  // Under Wine on a busy machine each of the script's waits may take several seconds.
  void expect_started_and_tidied(const std::filesystem::path& folder, const std::string& exe_name) {
    ASSERT_TRUE(wait_for_file(folder / "started.txt", std::chrono::seconds(300)));
    const std::string started = read_file(folder / "started.txt");
    EXPECT_EQ(utf8_path(started).filename(), utf8_path(exe_name)) << started;
    EXPECT_TRUE(wait_until_gone(folder / kSwapScriptFileName));
    EXPECT_FALSE(std::filesystem::exists(folder / kNewLauncherFileName));
  }

  TempFolder root_;
};

TEST_F(LauncherSwap, ReplacesAndStartsTheLauncherInFoldersAndNamesCmdWouldMisread) {
  struct Case {
    const char* folder;
    const char* exe_name;
    bool trailing_separator = false;
  };
  const Case cases[] = {
      {"plain", "wow-frostmarch-launcher.exe"},
      {"Program Files (x86)/World of Warcraft", "My Launcher.exe"},
      {"WoW (3.3.5) & co", "launcher (1) & more.exe"},
      {"caret^and^more^^", "a^b.exe"},
      {"exclamation! marks!", "wow!.exe"},
      {"100% sure %PATH% %OS%", "launcher.exe"},
      {"Игры 游戏 Ünïcode", "Лаунчер 启动器.exe"},
      {"trailing separator given", "wow-frostmarch-launcher.exe", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const auto folder = root_ / utf8_path(c.folder);
    place_old_launcher(folder, c.exe_name);
    start_swap(folder, c.exe_name, c.trailing_separator);
    expect_started_and_tidied(folder, c.exe_name);
    EXPECT_TRUE(read_file(folder / utf8_path(c.exe_name)) == new_launcher_);
    EXPECT_FALSE(std::filesystem::exists(folder / kSwapFailureFileName));
  }
}

// A file that another program holds (the old launcher still ending, an antivirus scan) is waited
// for; one that stays held is left alone: the old launcher starts again, as it was, and the script
// leaves a note for it.
TEST_F(LauncherSwap, WaitsForAHeldLauncherFileAndLeavesItWorkingWhenItStaysHeld) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "released after a while" : "held throughout");
    const auto folder = root_ / (released ? "released" : "held");
    const std::string exe_name = "wow-frostmarch-launcher.exe";
    place_old_launcher(folder, exe_name);
    HANDLE held = CreateFileW((folder / exe_name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    start_swap(folder, exe_name);
    if (released) {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      CloseHandle(held);
    }
    expect_started_and_tidied(folder, exe_name);
    if (!released) CloseHandle(held);
    EXPECT_TRUE(read_file(folder / exe_name) == (released ? new_launcher_ : old_launcher_));
    EXPECT_EQ(std::filesystem::exists(folder / kSwapFailureFileName), !released);
  }
}

}  // namespace
}  // namespace frostmarch
