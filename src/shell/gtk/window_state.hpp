#pragma once
// The main window's geometry and state, kept up to date while it lives and written to the per-user
// configuration folder when it closes.
#include <filesystem>
#include <optional>
#include <string>

#include <gtk/gtk.h>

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

// Follows one window's configure and state events.
class WindowStateTracker {
 public:
  explicit WindowStateTracker(GtkWindow* window);
  WindowState current() const;

 private:
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);

  GtkWindow* window_;
  WindowState state_;
};

// <user config dir>/<app id>/window-state.json
std::filesystem::path window_state_file(const std::string& app_id);

// The window's entry in the store; nullopt when there is none or it cannot be read.
std::optional<WindowState> load_window_state(const std::filesystem::path& file, const std::string& label);

// Gives a window that is not shown yet its saved size and position, the size at least the minimum
// and at most the screen's work area. A saved place that no screen shows enough of any more (a
// monitor was removed) is left to the window manager.
void restore_window_geometry(GtkWindow* window, const WindowState& saved, int min_width, int min_height);

// Replaces the window's entry in the store (other windows' entries are kept), through a temporary
// file and a rename so the store is never half written.
Status save_window_state(const std::filesystem::path& file, const std::string& label, const WindowState& state);

}  // namespace frostmarch
