#include "mapped_file.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.hpp"
#else
#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/system_failure.hpp"
#endif

namespace frostmarch::operator_tool {

#ifdef _WIN32
Result<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return win32::last_error();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    Error failure = win32::last_error();
    CloseHandle(file);
    return failure;
  }
  // An empty file cannot be mapped; it has no bytes to read either.
  if (size.QuadPart == 0) {
    CloseHandle(file);
    return MappedFile(nullptr, 0);
  }
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  Error failure = mapping ? Error{} : win32::last_error();
  CloseHandle(file);
  if (!mapping) return failure;
  // The view keeps the mapping, and the mapping the file, alive until it is unmapped.
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) failure = win32::last_error();
  CloseHandle(mapping);
  if (!view) return failure;
  return MappedFile(static_cast<const char*>(view), static_cast<std::size_t>(size.QuadPart));
}

MappedFile::~MappedFile() {
  if (data_) UnmapViewOfFile(data_);
}
#else
Result<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno_failure(errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int code = errno;
    ::close(fd);
    return errno_failure(code);
  }
  // An empty file cannot be mapped; it has no bytes to read either.
  if (status.st_size == 0) {
    ::close(fd);
    return MappedFile(nullptr, 0);
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int code = errno;
  // The mapping keeps the file open on its own.
  ::close(fd);
  if (data == MAP_FAILED) return errno_failure(code);
  return MappedFile(static_cast<const char*>(data), size);
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<char*>(data_), size_);
}
#endif

}  // namespace frostmarch::operator_tool
