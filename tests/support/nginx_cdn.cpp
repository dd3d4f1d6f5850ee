/*
 * Turns the options into arguments for the serve-cdn script, starts it as a child process and
 * waits until a port number appears in the state folder. Objects are plain files written under the
 * served root, and requests are read back from the access log in the state folder. The destructor
 * ends the child and reaps it.
 */
#include "support/nginx_cdn.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "net/http_client.hpp"

extern char** environ;

namespace frostmarch::testing {

NginxCdn::NginxCdn(const NginxCdnOptions& options)
    : root_(dir_.path() / "root"), state_(dir_.path() / "state"), tls_(options.tls) {
  std::filesystem::create_directories(objects());
  const std::string script = std::string(FROSTMARCH_SOURCE_DIR) + "/scripts/lib/serve-cdn";
  std::vector<std::string> args = {script, "--root", root_.string(), "--state", state_.string()};
  if (!options.limit_rate.empty()) args.insert(args.end(), {"--limit-rate", options.limit_rate});
  if (!options.ranges) args.push_back("--no-ranges");
  if (!options.tls) args.push_back("--plain-http");
  if (options.status != 0) args.insert(args.end(), {"--status", std::to_string(options.status)});
  // Keys are relative to the same folder as base_url(): "client.zip" becomes
  // "/wow-updates/client.zip".
  for (const auto& [key, target] : options.redirects) args.insert(args.end(), {"--redirect", "/wow-updates/" + key, target});
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change or go away before the
  // spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start serve-cdn");
  }
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream port_file(state_ / "port");
    // Reading fails while the file is absent or empty. port_ is then still 0, which the check
    // after the loop takes as not started.
    if (port_file >> port_) break;
    int status = 0;
    // WNOHANG only looks, so a script that fails early is reported at once instead of after the
    // full 30 seconds.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("serve-cdn ended before serving");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (port_ == 0) throw std::runtime_error("serve-cdn did not start in time");
  ::setenv("SSL_CERT_FILE", ca_file().c_str(), 1);
}

NginxCdn::~NginxCdn() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Waits for the child to end before the members, dir_ among them, are destroyed.
    waitpid(pid_, &status, 0);
  }
}

std::string NginxCdn::base_url() const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + "/wow-updates";
}

// nginx logs a request once it has sent the answer's last byte, so a client may have read a whole
// answer whose line is not written yet. Its one worker handles events in turn: once it has answered
// a later request, every answer sent before has been logged.
std::vector<std::string> NginxCdn::requests() const {
  // The answer to this path is ignored, so no such object is needed; its purpose is to be a later
  // request than those being read.
  constexpr std::string_view kSyncPath = "/.access-log-sync";
  (void)HttpClient(HttpTimeouts::Document).get(base_url() + std::string(kSyncPath));
  std::vector<std::string> lines;
  std::ifstream log(access_log());
  for (std::string line; std::getline(log, line);) {
    // Drops this call's own request and those that earlier calls left in the log.
    if (line.find(kSyncPath) == std::string::npos) lines.push_back(line);
  }
  return lines;
}

std::string NginxCdn::request_log() const {
  std::string text;
  for (const std::string& line : requests()) text += line + '\n';
  return text;
}

void NginxCdn::put(std::string_view key, std::string_view bytes) const {
  const auto path = objects() / key;
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are written out when put
  // returns. An existing object is overwritten.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace frostmarch::testing
