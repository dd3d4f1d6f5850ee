#pragma once
// A Platform for tests: settable answers, and a record of every process start and opened address.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace frostmarch::testing {

// The environment variable that names the folder of a user's settings on this system.
#ifdef _WIN32
inline constexpr const char* kUserSettingsVariable = "LOCALAPPDATA";
#else
inline constexpr const char* kUserSettingsVariable = "XDG_CONFIG_HOME";
#endif

struct SpawnRecord {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::filesystem::path working_dir;
};

class FakePlatform : public Platform {
 public:
  Result<std::filesystem::path> exe_path = std::filesystem::path("/games/frostmarch/launcher");
  std::map<std::string, std::string> env;
  ScreenSize screen;
  Status spawn_outcome;  // what spawn_detached answers
  Status open_outcome;   // what open_url answers
  bool windows = false;  // answers as Windows would: runs .exe files itself, swaps the launcher by script
  Result<std::uint64_t> free_bytes = std::uint64_t{1} << 40;  // what free_space answers

  Result<std::filesystem::path> executable_path() const override { return exe_path; }

  std::optional<std::string> environment(const std::string& name) const override {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  }

  ScreenSize primary_screen_size() const override { return screen; }

  Result<std::uint64_t> free_space(const std::filesystem::path&) const override { return free_bytes; }

  Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& working_dir) override {
    std::lock_guard lock(mutex_);
    spawns_.push_back({program, args, working_dir});
    return spawn_outcome;
  }

  // Recorded as a start of the script itself, with the script's arguments, in its folder.
  Status start_batch_script(const std::filesystem::path& folder, const std::string& script_name,
                            const std::vector<std::string>& args) override {
    return spawn_detached(folder / script_name, args, folder);
  }

  Status open_url(const std::string& url) override {
    std::lock_guard lock(mutex_);
    opened_urls_.push_back(url);
    return open_outcome;
  }

  bool runs_windows_programs() const override { return windows; }
  bool replaces_running_executable() const override { return !windows; }

  [[noreturn]] void exit_process(int status) override { throw ExitRequested{status}; }

  struct ExitRequested {
    int status;
  };

  std::vector<SpawnRecord> spawns() const {
    std::lock_guard lock(mutex_);
    return spawns_;
  }
  std::vector<std::string> opened_urls() const {
    std::lock_guard lock(mutex_);
    return opened_urls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<SpawnRecord> spawns_;
  std::vector<std::string> opened_urls_;
};

}  // namespace frostmarch::testing
