#include "platform/posix_platform.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <thread>

#include <gio/gio.h>

#include "core/utf8.hpp"
#include "core/system_failure.hpp"

extern char** environ;

namespace frostmarch {

namespace {

Error os_error(int code) { return system_failure(std::error_code(code, std::system_category())); }

// Frees the spawn attributes whatever way the start ends.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

PosixPlatform::PosixPlatform(Overrides overrides) : overrides_(std::move(overrides)) {}

Result<std::filesystem::path> PosixPlatform::executable_path() const {
  if (overrides_.executable_path) return *overrides_.executable_path;
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return system_failure(error);
  return path;
}

std::optional<std::string> PosixPlatform::environment(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

ScreenSize PosixPlatform::primary_screen_size() const { return overrides_.screen.value_or(ScreenSize{}); }

Status PosixPlatform::start_batch_script(const std::filesystem::path&, const std::string&, const std::vector<std::string>&) {
  return make_error("batch scripts run only on Windows");
}

Status PosixPlatform::spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                                     const std::filesystem::path& working_dir) {
  SpawnSetup setup;
  // The started program gets a session of its own and no share of our standard streams, so that
  // it outlives us quietly and nobody reading our output waits for it.
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  // Nor any other descriptor of ours: an inherited listening socket would keep our port taken
  // after we exit, and a launcher that replaced itself could then never serve its page.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  posix_spawn_file_actions_addchdir_np(&setup.actions, working_dir.c_str());

  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int code = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (code != 0) return os_error(code);
  // Nobody waits for the program; a detached thread collects its exit status so it leaves no zombie.
  std::thread([pid] { while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {} }).detach();
  return {};
}

Result<std::uint64_t> PosixPlatform::free_space(const std::filesystem::path& folder) const {
  std::error_code error;
  const auto space = std::filesystem::space(folder, error);
  if (error) return system_failure(error);
  return static_cast<std::uint64_t>(space.available);
}

Status PosixPlatform::open_url(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  std::string message = error ? error->message : "the address could not be opened";
  g_clear_error(&error);
  return make_error(message);
}

void PosixPlatform::exit_process(int status) {
  std::cout.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace frostmarch
