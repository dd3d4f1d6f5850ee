#pragma once
// The launcher window: GTK 3 with a WebKitGTK web view showing the page of the launcher's host
// (shell/host/launcher_host.hpp) with its calls through the web view's script message handler,
// events from any thread, external links and the window state.
// The window keeps to the page's own origin (shell/host/navigation_policy.hpp).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/command.hpp"
#include "core/result.hpp"

namespace frostmarch {

class GtkShell {
 public:
  using StartupHook = std::function<Status(GtkShell&)>;

  explicit GtkShell(std::vector<CommandSpec> commands);
  ~GtkShell();
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // A player's click on a link to a web, mail or phone address opens it in the system's handler;
  // the window itself never leaves the page.
  void enable_external_open();
  // Runs once, after the main window has been created.
  void set_startup_hook(StartupHook hook);
  // A script run in every page once it has loaded, after the bridge; the event-rate benchmark
  // measures the page with one.
  void add_page_script(std::string script);

  // Opens the window and runs the event loop until the main window is closed.
  Status run();

  // For the start-up hook: save the window's size, position, maximised, visible, frame and full
  // screen state to the per-user configuration folder when it closes.
  Status enable_window_state();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frostmarch
