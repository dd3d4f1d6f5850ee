/*
 * Answers the executable path and the screen size from the stored overrides first. Without them
 * the path comes from /proc/self/exe and the size stays {0, 0}, as no screen is queried.
 */
#pragma once
// The POSIX implementation of the OS layer (Linux: /proc, posix_spawn, GIO for web addresses).
#include <optional>

#include "platform/platform.hpp"

namespace frostmarch {

class PosixPlatform : public Platform {
 public:
  using Overrides = PlatformOverrides;

  explicit PosixPlatform(Overrides overrides = {});

  Result<std::filesystem::path> executable_path() const override;
  std::optional<std::string> environment(const std::string& name) const override;
  ScreenSize primary_screen_size() const override;
  Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& working_dir) override;
  Result<std::uint64_t> free_space(const std::filesystem::path& folder) const override;
  Status open_url(const std::string& url) override;
  // Starts nothing and returns an error; replaces_running_executable() is true here, so the
  // updater renames the file instead.
  Status start_batch_script(const std::filesystem::path& folder, const std::string& script_name,
                            const std::vector<std::string>& args) override;
  bool runs_windows_programs() const override { return false; }
  bool replaces_running_executable() const override { return true; }
  // Flushes std::cout and the C streams, then leaves through _Exit, so no destructors or atexit
  // handlers run.
  [[noreturn]] void exit_process(int status) override;

 private:
  Overrides overrides_;
};

}  // namespace frostmarch
