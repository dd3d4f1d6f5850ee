#pragma once
// The store of the main window's geometry and state in the per-user configuration folder, shared
// by the shells: one JSON object per window label.
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace frostmarch {

struct WindowState {
  int width = 0;  // the size and position when neither maximised nor full screen
  int height = 0;
  int x = 0;
  int y = 0;
  bool maximized = false;
  bool visible = false;
  bool decorated = false;
  bool fullscreen = false;
};

// The window's entry in the store; nullopt when there is none or it cannot be read.
std::optional<WindowState> load_window_state(const std::filesystem::path& file, const std::string& label);

// Replaces the window's entry in the store (other windows' entries are kept), through a temporary
// file and a rename so the store is never half written.
Status save_window_state(const std::filesystem::path& file, const std::string& label, const WindowState& state);

}  // namespace frostmarch
