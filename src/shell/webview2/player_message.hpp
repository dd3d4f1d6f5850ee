#pragma once
// Message boxes for the player: before the page exists, or while it has not come up, a box is the
// only place the player can read what happened and what to do.
//
// Tests under Wine cannot read a box, so when kPlayerMessageFileVariable names a file, each text is
// written to that file (the last replacing the one before) instead of being shown; only the
// showing is replaced, and what the launcher does around it stays as it is.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace frostmarch {

inline constexpr const char* kPlayerMessageFileVariable = "FROSTMARCH_PLAYER_MESSAGE_FILE";

class PlayerMessages {
 public:
  explicit PlayerMessages(const Platform& platform);

  // Shows the text with the icon (MB_ICONERROR, …) and waits until the player has closed the box.
  void tell(const std::string& text, UINT icon) const;
  // Shows it from a thread of its own, so that the launcher goes on serving its page meanwhile. A
  // box still open when the launcher ends goes with it.
  void tell_meanwhile(const std::string& text, UINT icon) const;

 private:
  std::optional<std::filesystem::path> record_file_;
};

}  // namespace frostmarch
