#include "platform/durable_files.hpp"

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
  if (fd < 0) return make_error(std::generic_category().message(errno));
  int code = 0;
  if (::fsync(fd) != 0) code = errno;
  ::close(fd);
  // Some file systems answer a folder's fsync with EINVAL: they have nothing to flush for it.
  if (code != 0 && !(folder && code == EINVAL)) return make_error(std::generic_category().message(code));
  return {};
}
#endif

}  // namespace

Status flush_file(const std::filesystem::path& path) { return flush_path(path, false); }

Status flush_folder(const std::filesystem::path& folder) { return flush_path(folder, true); }

}  // namespace frostmarch
