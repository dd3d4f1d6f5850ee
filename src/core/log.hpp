#pragma once
// The launcher's log: what a person helping a player needs to see later. A problem (a settings file
// that was passed over, say) is one line on standard error. Once a program has opened the log file,
// problems, notes and failures also go there: a small rotating set of files in the player's profile,
// which "Copy diagnostics" and support read.
//
// The log is handed to other people: never log the bridge token, one-time codes or anything else
// secret, nor a command's arguments.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace frostmarch {

// The file written to; the earlier ones are launcher.1.log (the most recent) up to launcher.N.log.
inline constexpr std::string_view kLogFileName = "launcher.log";

// How much the log keeps: `files` files of at most `file_bytes` bytes each, the oldest dropped.
struct LogFileLimits {
  std::size_t file_bytes = 2 * 1024 * 1024;
  std::size_t files = 3;
};

// Opens (appends to) the log file in `folder`, created when missing, in place of any open one.
// Fails with the system's text; the launcher then runs on with standard error only.
Status open_log_file(const std::filesystem::path& folder, LogFileLimits limits = {});
// Closes the log file; later lines go to standard error only (problems) or nowhere (the rest).
void close_log_file();
// The folder of the open log file; empty when none is open.
std::filesystem::path log_file_folder();

// Writes "frostmarch: TEXT" as one line on standard error, and TEXT to the log file; safe from any thread.
void log_problem(std::string_view text);
// To the log file only: what happened (a program started, a command ran) ...
void log_note(std::string_view text);
// ... and what failed, with its raw text and kind.
void log_failure(std::string_view text);

// The last `count` lines of the log, oldest first, reaching into the previous file when the current
// one holds fewer; empty when no log file is open.
std::vector<std::string> last_log_lines(std::size_t count);

}  // namespace frostmarch
