/*
 * Delivers a message either as a Windows message box or, when the environment names a record file,
 * as text in that file. The constructor makes the choice once, and both ways of telling follow it.
 */
#include "shell/webview2/player_message.hpp"

#include <system_error>
#include <thread>

#include "build_config.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "platform/win32_text.hpp"

namespace frostmarch {
namespace {

void show_box(const std::string& text, UINT icon) {
  const std::wstring title = win32::widen(build::kProductName);
  MessageBoxW(nullptr, win32::widen(text).c_str(), title.c_str(), MB_OK | icon);
}

// Whole or not at all, for a reader that waits for the file to appear.
void record(const std::filesystem::path& file, const std::string& text) {
  // The text goes to a neighbour first, "a.txt.partial" for "a.txt", and the rename then puts it
  // in place of any earlier message.
  std::filesystem::path partial = file;
  partial += ".partial";
  std::error_code error;
  if (auto written = write_whole_file(partial, text + "\n"); !written) {
    log_problem("the player's message could not be recorded: " + written.error());
    return;
  }
  std::filesystem::rename(partial, file, error);
  if (error) log_problem("the player's message could not be recorded: " + error.message());
}

}  // namespace

PlayerMessages::PlayerMessages(const Platform& platform) {
  // A variable set to nothing counts as unset, so boxes are shown.
  if (auto file = platform.environment(kPlayerMessageFileVariable); file && !file->empty()) {
    record_file_ = utf8_path(*file);
  }
}

void PlayerMessages::tell(const std::string& text, UINT icon) const {
  if (record_file_) return record(*record_file_, text);
  show_box(text, icon);
}

void PlayerMessages::tell_meanwhile(const std::string& text, UINT icon) const {
  if (record_file_) return record(*record_file_, text);
  // The thread gets its own copies of the text and icon, so it may outlive the caller's string and
  // this object.
  std::thread(show_box, text, icon).detach();
}

}  // namespace frostmarch
