#include "platform/file_replace.hpp"

#include <cerrno>
#include <fstream>
#include <random>
#include <span>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.hpp"
#endif

#include "platform/binary_file.hpp"
#include "platform/durable_files.hpp"
#include "platform/path_links.hpp"
#include "core/system_failure.hpp"

namespace frostmarch {

namespace {

std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  std::random_device random;
  std::string suffix = std::to_string(random()) + std::to_string(random());
  auto name = path.filename();
  name += ".tmp-" + suffix;
  return path.parent_path() / name;
}

#ifdef _WIN32
// Replace and write-through: the call returns once the new name is on the disk.
Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  constexpr int kAttempts = 20;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD code = GetLastError();
    const bool held = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
    if (!held || attempt == kAttempts) return win32::error_from_code(code);
    Sleep(50);
  }
}
#else
Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if (error) return system_failure(error);
  return {};
}
#endif

// The bytes on the disk under the temporary name before it takes the real one.
Status write_flushed(const std::filesystem::path& path, std::string_view bytes) {
  auto file = OutputFile::create(path);
  if (!file) return std::move(file).take_error();
  if (auto written = file->write(std::span(bytes.data(), bytes.size())); !written) return written;
  if (auto flushed = file->flush(); !flushed) return flushed;
  return file->close();
}

}  // namespace

Status replace_file(const std::filesystem::path& link_or_file, std::string_view bytes) {
  std::error_code error;
  // A link stays a link: its target is what gets replaced, as an in-place write would do.
  auto path = link_or_file;
  auto link = link_destination(link_or_file);
  if (!link) return std::move(link).take_error();
  if (*link) {
    auto resolved = resolve_links(link_or_file);
    if (!resolved) return std::move(resolved).take_error();
    path = std::move(*resolved);
  }
  auto existing = std::filesystem::status(path, error);
  bool exists = !error && std::filesystem::exists(existing);
  if (exists) {
    // Opening for appending changes nothing but tells whether an in-place write would be allowed.
    errno = 0;
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    if (!probe) return errno_failure(errno != 0 ? errno : EACCES);
  }
  auto temporary = temporary_beside(path);
  if (auto written = write_flushed(temporary, bytes); !written) {
    std::filesystem::remove(temporary, error);
    return written;
  }
  if (exists) std::filesystem::permissions(temporary, existing.permissions(), error);
  if (auto renamed = rename_over(temporary, path); !renamed) {
    std::filesystem::remove(temporary, error);
    return renamed;
  }
  return flush_folder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
}

}  // namespace frostmarch
