/*
 * Runs a program to its end or to a timeout and gathers its output, errors, exit code and peak
 * memory. run_cli builds the arguments and environment, spawns the child with both streams on
 * pipes and drains them side by side, since a child blocked on a full pipe would never finish. It
 * collects the child only after both streams have ended or the timeout has killed it, then parses
 * the output line by line. CliRun::result and CliRun::error look at the first of those lines
 * alone.
 */
#include "support/cli_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace frostmarch::testing {

namespace {

std::vector<std::string> child_environment(const CliOptions& options) {
  // The tester's own launcher preferences (a speed limit, say) must not reach the tests: the
  // settings folder named here holds none.
  std::map<std::string, std::optional<std::string>> changes = {
      {"WOW_LAUNCHER_CDN", std::nullopt},
      {"WOW_LAUNCHER_REALMLIST", std::nullopt},
      {"XDG_CONFIG_HOME", "/nonexistent/frostmarch-test-settings"}};
  // Applied after the defaults, so a test can override the three entries above; nullopt removes
  // the variable from the child's environment.
  for (const auto& [name, value] : options.env) changes[name] = value;
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    if (!changes.count(text.substr(0, text.find('=')))) env.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

}  // namespace

nlohmann::json CliRun::result() const {
  if (lines.empty() || !lines[0].contains("result")) return nullptr;
  return lines[0]["result"];
}

std::string CliRun::error() const {
  if (lines.empty() || !lines[0].contains("error")) return {};
  return lines[0]["error"].get<std::string>();
}

std::filesystem::path cli_program() {
  if (const char* other = std::getenv("FROSTMARCH_TEST_CLI"); other && *other) return other;
  return std::filesystem::path(FROSTMARCH_BINARY_DIR) / "tools" / "frostmarch-cli";
}

CliRun run_cli(const std::vector<std::string>& args, const CliOptions& options) {
  int out_pipe[2], err_pipe[2];
  // Close-on-exec leaves the child just the dup2 copies on its standard output and error.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  if (options.working_dir) posix_spawn_file_actions_addchdir_np(&actions, options.working_dir->c_str());

  std::vector<std::string> words{options.program.value_or(cli_program()).string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  auto env_words = child_environment(options);
  std::vector<char*> envp;
  for (auto& word : env_words) envp.push_back(word.data());
  envp.push_back(nullptr);

  // The child inherits the limit; this process has it only while it spawns.
  rlimit own_limit{};
  getrlimit(RLIMIT_FSIZE, &own_limit);
  if (options.file_size_limit) {
    rlimit child_limit = own_limit;
    // Just the soft limit changes; the untouched hard limit lets this process put its own back
    // after the spawn.
    child_limit.rlim_cur = *options.file_size_limit;
    setrlimit(RLIMIT_FSIZE, &child_limit);
  }
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  if (options.file_size_limit) setrlimit(RLIMIT_FSIZE, &own_limit);
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds a write end, reading would never reach the end of that stream.
  close(out_pipe[1]);
  close(err_pipe[1]);
  CliRun run;
  if (spawned != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    run.err = std::strerror(spawned);
    return run;
  }

  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_streams = 2;
  bool killed = false;
  while (open_streams > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    // An interrupted poll is tried again with the time left worked out anew, so the deadline does
    // not move.
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, and the closing loop below then leaves this one alone.
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.peak_memory_kib = usage.ru_maxrss;
  // A timeout or a death by signal gives -1, without the signal number that CliProcess::wait
  // reports.
  run.exit_code = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;

  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // With exceptions off, a line that is not JSON becomes a discarded value and keeps its place
    // in the list.
    run.lines.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return run;
}

}  // namespace frostmarch::testing
