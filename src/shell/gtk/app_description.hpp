#pragma once
// What the shell is asked to bring up: the product, its identifier and its one window.
#include <string>
#include <vector>

#include "core/result.hpp"

namespace frostmarch {

struct WindowDescription {
  std::string label = "main";
  std::string title;
  std::string page = "index.html";  // within the embedded files
  int width = 1280;                 // logical pixels, when not maximised
  int height = 720;
  int min_width = 480;
  int min_height = 360;
  bool maximized = true;
  bool resizable = true;
  bool decorated = true;
  bool fullscreen = false;
  bool always_on_top = false;
  bool visible = true;
  bool focus = true;
  bool developer_tools = false;
  bool zoom_by_input = false;  // keyboard and mouse-wheel page zoom
};

struct AppDescription {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the per-user folders of the web view data and the window state
  std::vector<WindowDescription> windows;
  std::string icon_png;    // the application icon, for the window and the taskbar
};

Result<AppDescription> build_app_description();

// Runs `work` on a thread with a stack of `stack_bytes` and waits for it; false when that thread
// cannot be created.
bool run_on_large_stack(std::size_t stack_bytes, void (*work)(void*), void* context);

}  // namespace frostmarch
