#include "shell/gtk/single_window.hpp"

#include <gio/gio.h>

#include <string>

#include "commands/folder_writer.hpp"
#include "core/files.hpp"
#include "core/sha256.hpp"

namespace frostmarch {
namespace {

// The session-bus name of the folder's window: the launcher's identifier and a digest of the folder.
std::string application_id_for(const std::filesystem::path& game_folder, std::string_view app_id) {
  Sha256 hasher;
  const std::string folder = utf8_text(game_folder.lexically_normal());
  hasher.update(folder);
  return std::string(app_id) + ".folder_" + hasher.finish_hex().substr(0, 24);
}

}  // namespace

std::pair<SingleWindow::Outcome, std::unique_ptr<SingleWindow>> SingleWindow::claim(
    const std::filesystem::path& game_folder, std::string_view app_id, std::function<void()> present) {
  std::unique_ptr<SingleWindow> claimed(new SingleWindow());
  claimed->present_ = std::move(present);

  const std::string id = application_id_for(game_folder, app_id);
  if (g_application_id_is_valid(id.c_str())) {
    claimed->application_ = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    // Without a session bus the registration still succeeds, as a launcher of its own.
    if (g_application_register(claimed->application_, nullptr, nullptr) &&
        g_application_get_is_remote(claimed->application_)) {
      g_application_activate(claimed->application_);  // the other launcher's window comes forward
      if (GDBusConnection* bus = g_application_get_dbus_connection(claimed->application_)) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      }
      return {Outcome::Forwarded, nullptr};
    }
    g_signal_connect(claimed->application_, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                       static_cast<SingleWindow*>(self)->present_();
                     }),
                     claimed.get());
  }
  // No bus to ask: the window's lock file tells whether another launcher shows the folder.
  auto lock = FolderLock::try_take(window_lock_path(game_folder));
  if (lock && !*lock) return {Outcome::AlreadyOpen, nullptr};
  if (lock) claimed->window_lock_ = std::move(*std::move(lock).value());
  return {Outcome::OpenWindow, std::move(claimed)};
}

SingleWindow::~SingleWindow() {
  if (application_ != nullptr) g_object_unref(application_);
}

}  // namespace frostmarch
