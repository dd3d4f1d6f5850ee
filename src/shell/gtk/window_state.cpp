#include "shell/gtk/window_state.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "core/files.hpp"

namespace frostmarch {

WindowStateTracker::WindowStateTracker(GtkWindow* window) : window_(window) {
  gtk_window_get_default_size(window, &state_.width, &state_.height);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
}

gboolean WindowStateTracker::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* tracker = static_cast<WindowStateTracker*>(self);
  if (!tracker->state_.maximized && !tracker->state_.fullscreen) {
    gtk_window_get_size(tracker->window_, &tracker->state_.width, &tracker->state_.height);
    gtk_window_get_position(tracker->window_, &tracker->state_.x, &tracker->state_.y);
  }
  return FALSE;
}

gboolean WindowStateTracker::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* tracker = static_cast<WindowStateTracker*>(self);
  tracker->state_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  tracker->state_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

WindowState WindowStateTracker::current() const {
  WindowState state = state_;
  state.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
  state.decorated = gtk_window_get_decorated(window_);
  return state;
}

std::filesystem::path window_state_file(const std::string& app_id) {
  return std::filesystem::path(g_get_user_config_dir()) / app_id / "window-state.json";
}

Status save_window_state(const std::filesystem::path& file, const std::string& label, const WindowState& state) {
  nlohmann::json store = nlohmann::json::object();
  if (auto text = read_whole_file(file)) {
    auto previous = nlohmann::json::parse(*text, nullptr, false);
    if (previous.is_object()) store = std::move(previous);
  }
  store[label] = {{"width", state.width},         {"height", state.height},       {"x", state.x},
                  {"y", state.y},                 {"maximized", state.maximized}, {"visible", state.visible},
                  {"decorated", state.decorated}, {"fullscreen", state.fullscreen}};

  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  return replace_file(file, store.dump(2) + "\n");
}

}  // namespace frostmarch
