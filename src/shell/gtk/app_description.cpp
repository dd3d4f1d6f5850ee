/*
 * Gathers the product's names, version, icon and single window into one description, and
 * separately offers a way to run work on a thread with a chosen stack size. An icon that is
 * missing or unreadable fails the whole description.
 */
#include "shell/gtk/app_description.hpp"

#include <pthread.h>

#include "app/assets.hpp"
#include "build_config.hpp"

namespace frostmarch {

// Generated from launcher-icon.png at build time.
std::span<const EmbeddedFile> launcher_icon_files();

Result<AppDescription> build_app_description() {
  const AssetTable icons(launcher_icon_files());
  auto icon = icons.lookup("/launcher-icon.png");
  if (!icon) return make_error("the application icon is not embedded");
  // The lookup has two layers: no entry under that path, or an entry whose content could not be
  // produced.
  if (!icon->ok()) return make_error("the application icon cannot be read: " + icon->error());

  // Only the title is set; size, page and flags keep the defaults of WindowDescription.
  WindowDescription main_window;
  main_window.title = build::kProductName;

  AppDescription description;
  description.product_name = build::kProductName;
  description.version = build::kLauncherVersion;
  description.identifier = build::kAppId;
  description.windows.push_back(std::move(main_window));
  description.icon_png = std::move(*icon).value();
  return description;
}

bool run_on_large_stack(std::size_t stack_bytes, void (*work)(void*), void* context) {
  struct Job {
    // The job lives on this function's stack, which is sound because the join below keeps the
    // function from returning while the thread uses it.
    void (*work)(void*);
    void* context;
  } job{work, context};

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  const bool sized = pthread_attr_setstacksize(&attributes, stack_bytes) == 0;
  pthread_t thread;
  const bool created = sized && pthread_create(
                                    &thread, &attributes,
                                    [](void* raw) -> void* {
                                      auto* j = static_cast<Job*>(raw);
                                      j->work(j->context);
                                      return nullptr;
                                    },
                                    &job) == 0;
  pthread_attr_destroy(&attributes);
  // False means work has not run at all, so the caller may still run it another way.
  if (!created) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace frostmarch
