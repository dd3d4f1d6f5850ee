#include "platform/durable_files.hpp"

#include "core/system_failure.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.hpp"
#else
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#endif

namespace frostmarch {
namespace {

#ifdef _WIN32
// FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened; a flush needs write access.
Status flush_path(const std::filesystem::path& path, bool folder) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // Folders that cannot be opened for writing (FAT, some network shares): their renames were
    // already made with the file system's own ordering, which is all it offers.
    if (folder && (code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION)) return {};
    return win32::error_from_code(code);
  }
  const bool flushed = FlushFileBuffers(handle);
  const DWORD code = flushed ? 0 : GetLastError();
  CloseHandle(handle);
  if (!flushed && !(folder && (code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION))) {
    return win32::error_from_code(code);
  }
  return {};
}
#else
Status flush_path(const std::filesystem::path& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_WRONLY) | O_CLOEXEC);
  if (fd < 0) return errno_failure(errno);
  int code = 0;
  if (::fsync(fd) != 0) code = errno;
  ::close(fd);
  // Some file systems answer a folder's fsync with EINVAL: they have nothing to flush for it.
  if (code != 0 && !(folder && code == EINVAL)) return errno_failure(code);
  return {};
}
#endif

// A failed flush says which file or folder it was about: the system's words alone name neither.
Status naming(const std::filesystem::path& path, Status flushed) {
  if (flushed) return flushed;
  return about_path(path, std::move(flushed).take_error());
}

}  // namespace

Status flush_file(const std::filesystem::path& path) { return naming(path, flush_path(path, false)); }

Status flush_folder(const std::filesystem::path& folder) { return naming(folder, flush_path(folder, true)); }

}  // namespace frostmarch
