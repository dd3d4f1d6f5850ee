/*
 * Starts the CLI with its standard output on a pipe and hands that output out one parsed JSON line
 * at a time. The constructor keeps the process id and the pipe's read end; next_line blocks on
 * that end and saves bytes after the newline for its next call. kill only sends the signal, so
 * wait must follow to collect the process, and the destructor does both if nobody has waited yet.
 */
#include "support/cli_process.hpp"

#include "support/cli_runner.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace frostmarch::testing {

CliProcess::CliProcess(const std::vector<std::string>& args) {
  const std::string program = cli_program().string();
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + program);
  }
  pid_ = pid;
  out_ = pipe_fds[0];
}

CliProcess::~CliProcess() {
  if (pid_ > 0) {
    kill();
    wait();
  }
  if (out_ >= 0) ::close(out_);
}

std::optional<nlohmann::json> CliProcess::next_line() {
  for (;;) {
    if (auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return nlohmann::json::parse(line);
    }
    char buffer[4096];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    // A read error counts as the end too, and a last piece without a newline is dropped.
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void CliProcess::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int CliProcess::wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Marks the process as collected, so a later kill cannot signal a reused id.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace frostmarch::testing
