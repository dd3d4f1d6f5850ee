#pragma once
// frostmarch-cli run as a child process, its JSON lines read from its standard output as they
// come, so that a test can act (or end the process) part-way. run_cli (cli_runner.hpp) runs it to
// its end instead.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace frostmarch::testing {

class CliProcess {
 public:
  // Starts the built frostmarch-cli with these arguments; it inherits the environment.
  explicit CliProcess(const std::vector<std::string>& args);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // The next line of output as JSON; nullopt when the output has ended.
  std::optional<nlohmann::json> next_line();
  // Ends the process at once, as a closed window or a killed launcher would.
  void kill();
  // Waits for the end; the exit status, or 128 + the signal number.
  int wait();

 private:
  int pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

}  // namespace frostmarch::testing
