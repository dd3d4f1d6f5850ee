/*
 * Keeps the primary monitor's size in device pixels, read once at construction and again whenever
 * GDK signals a change. Width and height share one 64-bit value, so a reader gets both from a
 * single load and never a mix of two sizes.
 */
#include "shell/gtk/gtk_platform.hpp"

#include <algorithm>

namespace frostmarch {

GtkPlatform::GtkPlatform() {
  GdkScreen* screen = gdk_screen_get_default();
  // Without a default screen no signal is connected.
  if (screen == nullptr) return;
  refresh(screen, this);
  g_signal_connect(screen, "monitors-changed", G_CALLBACK(refresh), this);
  g_signal_connect(screen, "size-changed", G_CALLBACK(refresh), this);
}

void GtkPlatform::refresh(GdkScreen* screen, gpointer self) {
  auto* platform = static_cast<GtkPlatform*>(self);
  GdkDisplay* display = gdk_screen_get_display(screen);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Some displays name no primary monitor; the first one then stands in.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) {
    platform->size_ = 0;
    return;
  }
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  // Device pixels, as the game counts them.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const auto width = static_cast<std::uint32_t>(std::max(0, geometry.width * scale));
  const auto height = static_cast<std::uint32_t>(std::max(0, geometry.height * scale));
  // A 1280x720 monitor at scale 2 is stored as 2560 in the upper 32 bits and 1440 in the lower.
  platform->size_ = (std::uint64_t{width} << 32) | height;
}

ScreenSize GtkPlatform::primary_screen_size() const {
  const std::uint64_t size = size_.load();
  return {static_cast<unsigned>(size >> 32), static_cast<unsigned>(size & 0xFFFFFFFFu)};
}

}  // namespace frostmarch
