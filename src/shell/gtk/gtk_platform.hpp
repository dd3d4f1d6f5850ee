#pragma once
// The OS layer as the window process sees it: the POSIX one, with the primary monitor's size from
// GDK. The size is read on the UI thread (at start and whenever monitors change) and kept in
// atomics, because workers ask for it too and GDK may only be used from the UI thread.
#include <atomic>
#include <cstdint>

#include <gtk/gtk.h>

#include "platform/posix_platform.hpp"

namespace frostmarch {

class GtkPlatform : public PosixPlatform {
 public:
  // Call on the UI thread after gtk_init.
  GtkPlatform();
  ScreenSize primary_screen_size() const override;

 private:
  static void refresh(GdkScreen* screen, gpointer self);

  std::atomic<std::uint64_t> size_{0};  // width << 32 | height, read as one
};

}  // namespace frostmarch
