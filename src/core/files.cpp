#include "core/files.hpp"

#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

namespace frostmarch {

namespace {

Error last_error(int fallback) {
  int code = errno != 0 ? errno : fallback;
  return make_error(std::generic_category().message(code));
}

std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  std::random_device random;
  std::string suffix = std::to_string(random()) + std::to_string(random());
  return path.parent_path() / (path.filename().string() + ".tmp-" + suffix);
}

}  // namespace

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
  if (std::filesystem::is_directory(path, error)) return make_error(std::generic_category().message(EISDIR));
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return last_error(EIO);
  std::string bytes;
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
  out.close();
  if (!out) return last_error(EIO);
  return {};
}

Status replace_file(const std::filesystem::path& link_or_file, std::string_view bytes) {
  std::error_code error;
  // A link stays a link: its target is what gets replaced, as an in-place write would do.
  auto path = link_or_file;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(link_or_file, error))) {
    path = std::filesystem::weakly_canonical(link_or_file, error);
    if (error) return make_error(error.message());
  }
  auto existing = std::filesystem::status(path, error);
  bool exists = !error && std::filesystem::exists(existing);
  if (exists) {
    // Opening for appending changes nothing but tells whether an in-place write would be allowed.
    errno = 0;
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    if (!probe) return last_error(EACCES);
  }
  auto temporary = temporary_beside(path);
  if (auto written = write_whole_file(temporary, bytes); !written) {
    std::filesystem::remove(temporary, error);
    return written;
  }
  if (exists) std::filesystem::permissions(temporary, existing.permissions(), error);
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return make_error(error.message());
  }
  return {};
}

}  // namespace frostmarch
