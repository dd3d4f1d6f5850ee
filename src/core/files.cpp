/*
 * Converts paths to and from UTF-8 and reads or writes whole files, turning stream failures into
 * the system's error texts. A stream reports only that it failed, so the reason is taken from
 * errno, which is cleared beforehand to keep an older code from being reported.
 */
#include "core/files.hpp"
#include "core/system_failure.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace frostmarch {

namespace {

Error last_error(int fallback) {
  int code = errno != 0 ? errno : fallback;
  return errno_failure(code);
}

}  // namespace

std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8_text(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool metadata_readable(const std::filesystem::path& path) {
  std::error_code error;
  (void)std::filesystem::status(path, error);
  return !error;
}

std::uint64_t file_size_or_zero(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  std::error_code error;
  // On Linux a folder can be opened for reading and fails only at the first read, so it is refused
  // before that.
  if (std::filesystem::is_directory(path, error)) return errno_failure(EISDIR);
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return last_error(EIO);
  std::string bytes;
  // The last block is usually short: read() then fails while gcount() is above 0, and those bytes
  // still belong to the file.
  char buffer[64 * 1024];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return last_error(EIO);
  return bytes;
}

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return last_error(EIO);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a full disk may show only here; the check has to come after it.
  out.close();
  if (!out) return last_error(EIO);
  return {};
}

}  // namespace frostmarch
