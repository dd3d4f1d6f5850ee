/*
 * Answers the executable path and the screen size from the stored overrides first, then from the
 * system. Both ways of starting a program meet in one CreateProcessW helper, which closes the
 * returned handles at once.
 */
#pragma once
// The Windows implementation of the OS layer: wide-character system calls, UTF-8 everywhere else.
#include "platform/platform.hpp"

namespace frostmarch {

class Win32Platform : public Platform {
 public:
  using Overrides = PlatformOverrides;

  explicit Win32Platform(Overrides overrides = {});

  Result<std::filesystem::path> executable_path() const override;
  std::optional<std::string> environment(const std::string& name) const override;
  ScreenSize primary_screen_size() const override;
  Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& working_dir) override;
  Result<std::uint64_t> free_space(const std::filesystem::path& folder) const override;
  // Returns an error before anything starts when an argument holds a double quote, a percent sign
  // or a line break.
  Status start_batch_script(const std::filesystem::path& folder, const std::string& script_name,
                            const std::vector<std::string>& args) override;
  Status open_url(const std::string& url) override;
  bool runs_windows_programs() const override { return true; }
  // False sends the updater to start_batch_script() instead of a rename.
  bool replaces_running_executable() const override { return false; }
  [[noreturn]] void exit_process(int status) override;

 private:
  Overrides overrides_;
};

}  // namespace frostmarch
