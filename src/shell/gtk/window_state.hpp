#pragma once
// The main window's geometry and state, kept up to date while it lives and written to the per-user
// configuration folder when it closes.
#include <filesystem>
#include <string>

#include <gtk/gtk.h>

#include "shell/host/window_state_store.hpp"

namespace frostmarch {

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

// Gives a window that is not shown yet its saved size and position, the size at least the minimum
// and at most the screen's work area. A saved place that no screen shows enough of any more (a
// monitor was removed) is left to the window manager.
void restore_window_geometry(GtkWindow* window, const WindowState& saved, int min_width, int min_height);

}  // namespace frostmarch
