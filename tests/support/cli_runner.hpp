#pragma once
// Runs the built frostmarch-cli as a child process and collects what it printed.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace frostmarch::testing {

struct CliRun {
  int exit_code = -1;  // -1 when it did not end in time and was killed
  long peak_memory_kib = 0;  // the child's largest resident set
  std::string out;
  std::string err;
  std::vector<nlohmann::json> lines;  // stdout, one JSON value per line

  // The first line's "result" or "error" member (null when absent).
  nlohmann::json result() const;
  std::string error() const;
};

struct CliOptions {
  // Changes to this process's environment for the child: a value sets, nullopt removes.
  // WOW_LAUNCHER_CDN and WOW_LAUNCHER_REALMLIST are always removed first.
  std::map<std::string, std::optional<std::string>> env;
  std::optional<std::filesystem::path> working_dir;
  std::chrono::seconds timeout{120};
  // The child's limit on the size of any file it writes (RLIMIT_FSIZE), in bytes.
  std::optional<std::uint64_t> file_size_limit;
  // Another copy of the CLI to run instead of the built one (cli_program()).
  std::optional<std::filesystem::path> program;
};

// The built CLI, or the program that FROSTMARCH_TEST_CLI names (another build of it, such as the
// Windows one started through Wine).
std::filesystem::path cli_program();

CliRun run_cli(const std::vector<std::string>& args, const CliOptions& options = {});

}  // namespace frostmarch::testing
