#pragma once
// One launcher window per game folder. The first launcher on a folder registers on the session bus
// under a name made from the folder; a second one asks it to come forward and ends. Where there is
// no session bus, a lock file in the folder tells a second launcher that a window is open, and it
// says so. Either way the folder's writer lock keeps two launchers from writing it at once.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/folder_lock.hpp"

typedef struct _GApplication GApplication;

namespace frostmarch {

class SingleWindow {
 public:
  // What a launcher starting on `game_folder` does: open its window (holding the folder's window
  // claim; `present` brings that window forward when another launcher asks), or end because another
  // launcher's window is there (`forwarded`: it was brought forward; otherwise the player is told).
  enum class Outcome { OpenWindow, Forwarded, AlreadyOpen };
  static std::pair<Outcome, std::unique_ptr<SingleWindow>> claim(const std::filesystem::path& game_folder,
                                                                 std::string_view app_id,
                                                                 std::function<void()> present);
  ~SingleWindow();
  SingleWindow(const SingleWindow&) = delete;
  SingleWindow& operator=(const SingleWindow&) = delete;

 private:
  SingleWindow() = default;
  GApplication* application_ = nullptr;
  std::function<void()> present_;
  std::optional<FolderLock> window_lock_;
};

}  // namespace frostmarch
