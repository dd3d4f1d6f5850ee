/*
 * Keeps one process-wide log file and writes entries to it; log_problem also writes to stderr.
 * Entries reach the file only between open_log_file and close_log_file, and outside that span they
 * are dropped, apart from the stderr copy. Opening builds a complete logger and then swaps it in
 * under a mutex, writers take a shared copy of it, and last_log_lines goes back to the files
 * themselves.
 */
#include "core/log.hpp"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include "core/files.hpp"

namespace frostmarch {
namespace {

struct LogFile {
  std::mutex mutex;  // over the two members
  std::shared_ptr<spdlog::logger> logger;
  std::filesystem::path folder;
};

LogFile& log_file() {
  static LogFile file;
  return file;
}

// The returned copy keeps the logger alive, so an entry can be written without the mutex even
// while close_log_file resets the shared pointer.
std::shared_ptr<spdlog::logger> current_logger() {
  std::lock_guard lock(log_file().mutex);
  return log_file().logger;
}

// One entry is one line: a failure text that spans lines (a server's page, say) is joined.
std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    // The cast keeps UTF-8 intact: where char is signed, bytes from 0x80 up would be negative and
    // count as below 0x20. Tabs become spaces too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return line;
}

void write(spdlog::level::level_enum level, std::string_view text) {
  const auto logger = current_logger();
  if (!logger) return;
  const std::string line = one_line(text);
  logger->log(level, spdlog::string_view_t(line.data(), line.size()));
}

// The rotating sink's name for the file `index` places back: launcher.log, launcher.1.log, ...
std::filesystem::path rotated_file(const std::filesystem::path& folder, std::size_t index) {
  const std::filesystem::path name(kLogFileName);
  if (index == 0) return folder / name;
  return folder / (name.stem().string() + "." + std::to_string(index) + name.extension().string());
}

// Adds the file's lines without their endings, and nothing when it cannot be read. A last line
// with no line break still counts, and an empty line stays as an empty string.
void append_lines(const std::filesystem::path& file, std::vector<std::string>& lines) {
  auto text = read_whole_file(file);
  if (!text) return;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
}

}  // namespace

Status open_log_file(const std::filesystem::path& folder, LogFileLimits limits) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return make_error(utf8_text(folder) + ": " + error.message());
  std::shared_ptr<spdlog::logger> logger;
  try {
    // spdlog counts the rotated files apart from the current one, so a `files` of 2 passes 1 and
    // keeps launcher.log and launcher.1.log.
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        spdlog::filename_t((folder / kLogFileName).native()), limits.file_bytes, limits.files - 1);
    logger = std::make_shared<spdlog::logger>("launcher", std::move(sink));
  } catch (const spdlog::spdlog_ex& failure) {
    return make_error(failure.what());
  }
  // UTC with the process number: the window and the command-line tool may write one log at once.
  logger->set_formatter(std::make_unique<spdlog::pattern_formatter>("%Y-%m-%dT%H:%M:%S.%eZ [%P] %l: %v",
                                                                    spdlog::pattern_time_type::utc));
  logger->set_level(spdlog::level::info);
  // Every line reaches the file at once: it is read back for diagnostics, and a crash keeps it.
  logger->flush_on(spdlog::level::info);
  // Told once per process, so that a full disk does not repeat the message for each entry.
  logger->set_error_handler([](const std::string& message) {
    static std::once_flag told;
    std::call_once(told, [&] { std::fprintf(stderr, "frostmarch: the log file cannot be written: %s\n", message.c_str()); });
  });
  // Shared only now that it is fully set up; an earlier return leaves the previous log in use.
  std::lock_guard lock(log_file().mutex);
  log_file().logger = std::move(logger);
  log_file().folder = folder;
  return {};
}

void close_log_file() {
  std::lock_guard lock(log_file().mutex);
  log_file().logger.reset();
  log_file().folder.clear();
}

std::filesystem::path log_file_folder() {
  std::lock_guard lock(log_file().mutex);
  return log_file().folder;
}

void log_problem(std::string_view text) {
  // One write per line, so that lines from several threads do not interleave.
  const std::string line = "frostmarch: " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  write(spdlog::level::warn, text);
}

void log_note(std::string_view text) { write(spdlog::level::info, text); }

void log_failure(std::string_view text) { write(spdlog::level::err, text); }

std::vector<std::string> last_log_lines(std::size_t count) {
  const std::filesystem::path folder = log_file_folder();
  if (folder.empty()) return {};
  std::vector<std::string> current;
  append_lines(rotated_file(folder, 0), current);
  // The current file alone is enough here, so the older one is not read.
  if (current.size() >= count) return {current.end() - static_cast<std::ptrdiff_t>(count), current.end()};
  std::vector<std::string> lines;
  append_lines(rotated_file(folder, 1), lines);
  lines.insert(lines.end(), current.begin(), current.end());
  // The older lines come first, so the surplus goes from the front: with a count of 5, 10 older
  // lines and 3 current ones, 8 are dropped and 2 older ones stay.
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}

}  // namespace frostmarch
