#include "platform/folder_lock.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.hpp"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "core/files.hpp"
#include "core/system_failure.hpp"

namespace frostmarch {
namespace {

// The deepest folder on the way to `folder` that exists: where a folder that could not be made was
// refused.
std::filesystem::path existing_folder_above(std::filesystem::path folder) {
  std::error_code ignored;
  while (folder.has_relative_path() && !std::filesystem::exists(folder, ignored)) folder = folder.parent_path();
  return folder;
}

// The lock file's folder, made when missing; a folder that cannot be made is the failure to report
// (the open that would follow could only say that no such folder exists), about the folder that
// refused it.
Status make_lock_folder(const std::filesystem::path& lock_file) {
  std::error_code error;
  std::filesystem::create_directories(lock_file.parent_path(), error);
  if (!error) return {};
  Error failure = system_failure(error);
  failure.message += ": cannot create the folder " + utf8_text(lock_file.parent_path());
  return at_place(std::move(failure), utf8_text(existing_folder_above(lock_file.parent_path())));
}

}  // namespace

#ifdef _WIN32
// Byte 0 of the file, locked exclusively through a handle that shares everything: the lock is the
// handle's, so a second handle (in this process too) is refused while the first lives.
Result<std::optional<FolderLock>> FolderLock::try_take(const std::filesystem::path& lock_file) {
  if (auto folder = make_lock_folder(lock_file); !folder) return std::move(folder).take_error();
  HANDLE handle = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32::last_error();
  OVERLAPPED at{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD code = GetLastError();
    CloseHandle(handle);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return std::optional<FolderLock>{};
    return win32::error_from_code(code);
  }
  return std::optional<FolderLock>{FolderLock(reinterpret_cast<std::intptr_t>(handle))};
}

void FolderLock::release() {
  if (handle_ == -1) return;
  // Closing the handle drops its lock.
  CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, -1)));
}
#else
// flock() belongs to the open file description, so a second open of the file (in this process
// too) is refused while the first lives; the descriptor is not inherited by started programs.
Result<std::optional<FolderLock>> FolderLock::try_take(const std::filesystem::path& lock_file) {
  if (auto folder = make_lock_folder(lock_file); !folder) return std::move(folder).take_error();
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno_failure(errno);
  int taken;
  do {
    taken = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) {
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return std::optional<FolderLock>{};
    return errno_failure(code);
  }
  return std::optional<FolderLock>{FolderLock(fd)};
}

void FolderLock::release() {
  if (handle_ == -1) return;
  ::close(static_cast<int>(std::exchange(handle_, -1)));
}
#endif

FolderLock::FolderLock(FolderLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() { release(); }

}  // namespace frostmarch
