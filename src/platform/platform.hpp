#pragma once
// The small OS layer. Commands reach the operating system only through this interface, so that a
// Windows implementation can sit beside the POSIX one and tests can substitute a fake.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace frostmarch {

struct ScreenSize {
  unsigned width = 0;   // 0 when unknown
  unsigned height = 0;  // 0 when unknown
};

// Answers that replace the system's: the headless programs place the game folder and the screen
// size with them, and a window shell supplies the monitor size it learnt from its toolkit.
struct PlatformOverrides {
  std::optional<std::filesystem::path> executable_path;
  std::optional<ScreenSize> screen;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Full path of the running executable, as the system reports it (not canonicalised).
  virtual Result<std::filesystem::path> executable_path() const = 0;
  // Value of an environment variable; nullopt when unset or not valid UTF-8.
  virtual std::optional<std::string> environment(const std::string& name) const = 0;
  // Size of the primary screen in pixels; {0, 0} when unknown.
  virtual ScreenSize primary_screen_size() const = 0;
  // Starts a program detached (not waited for), with its own working folder and no shell.
  virtual Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                                const std::filesystem::path& working_dir) = 0;
  // Bytes free for this user on the drive that holds the folder.
  virtual Result<std::uint64_t> free_space(const std::filesystem::path& folder) const = 0;
  // Starts the batch script `script_name` of `folder` with the command interpreter, in that folder,
  // without a console window and without waiting. Each argument reaches the script unchanged as %1,
  // %2, ...; the folder's path is never part of the interpreter's command line. Only where
  // replaces_running_executable() is false.
  virtual Status start_batch_script(const std::filesystem::path& folder, const std::string& script_name,
                                    const std::vector<std::string>& args) = 0;
  // Opens a web address with the desktop's default handler; the address is one argument, never a shell word.
  virtual Status open_url(const std::string& url) = 0;
  // True when the system starts Windows programs itself; elsewhere a Windows Wow.exe goes through Wine.
  virtual bool runs_windows_programs() const = 0;
  // True when the running executable's file may be replaced while it runs (an atomic rename); on
  // Windows it may not, and a script swaps it once the launcher has exited.
  virtual bool replaces_running_executable() const = 0;
  // Ends the process at once with the given status.
  [[noreturn]] virtual void exit_process(int status) = 0;
};

}  // namespace frostmarch
