/*
 * Keeps track of a window's geometry while it runs and applies a saved one at the next start. The
 * tracker listens to the window's events and holds the last size and place it had when neither
 * maximised nor full screen, so leaving those states later returns to a sensible size. Restoring
 * comes before the tracker is built, because the tracker starts from the window's default size.
 */
#include "shell/gtk/window_state.hpp"

#include <algorithm>

namespace frostmarch {

WindowStateTracker::WindowStateTracker(GtkWindow* window) : window_(window) {
  gtk_window_get_default_size(window, &state_.width, &state_.height);
  gtk_window_get_position(window, &state_.x, &state_.y);
  // The handlers hold a bare pointer to the tracker, so it must stay alive as long as the window
  // can emit events.
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
}

gboolean WindowStateTracker::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* tracker = static_cast<WindowStateTracker*>(self);
  if (!tracker->state_.maximized && !tracker->state_.fullscreen) {
    gtk_window_get_size(tracker->window_, &tracker->state_.width, &tracker->state_.height);
    gtk_window_get_position(tracker->window_, &tracker->state_.x, &tracker->state_.y);
  }
  // FALSE lets GTK's other handlers see the event too.
  return FALSE;
}

gboolean WindowStateTracker::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* tracker = static_cast<WindowStateTracker*>(self);
  tracker->state_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  tracker->state_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

// Visibility and decoration are read from the widget at the time of the call, so the window must
// still exist.
WindowState WindowStateTracker::current() const {
  WindowState state = state_;
  state.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
  state.decorated = gtk_window_get_decorated(window_);
  return state;
}

void restore_window_geometry(GtkWindow* window, const WindowState& saved, int min_width, int min_height) {
  // Enough of the window to grab its title bar and bring it back.
  constexpr int kVisibleEnough = 64;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  const GdkRectangle wanted{saved.x, saved.y, std::max(saved.width, min_width), std::max(saved.height, min_height)};
  GdkRectangle screen{0, 0, wanted.width, wanted.height};
  bool shown = false;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    GdkRectangle overlap;
    // The first monitor with enough overlap wins, not the one with the most. On a work area 1366
    // wide starting at 0, a window saved at x 1340 overlaps by at most 26 and doesn't count.
    if (gdk_rectangle_intersect(&wanted, &area, &overlap) && overlap.width >= kVisibleEnough &&
        overlap.height >= kVisibleEnough) {
      screen = area;
      shown = true;
      break;
    }
    // Fallback when no monitor qualifies: the size is fitted to the first one and the saved
    // position is dropped.
    if (i == 0) screen = area;
  }
  // The minimum wins over the screen size. A saved 1600x900 on a 1366x740 area becomes 1366x740.
  gtk_window_set_default_size(window, std::max(min_width, std::min(wanted.width, screen.width)),
                              std::max(min_height, std::min(wanted.height, screen.height)));
  if (shown) gtk_window_move(window, wanted.x, wanted.y);
}

std::filesystem::path window_state_file(const std::string& app_id) {
  return std::filesystem::path(g_get_user_config_dir()) / app_id / "window-state.json";
}

}  // namespace frostmarch
