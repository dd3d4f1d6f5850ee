/*
 * Wraps C streams in move-only owners, opened through static functions that turn buffering off.
 * Operations that can fail set errno to 0 first, so that last_system_error reports their own
 * failure and not an older one. A moved-from or closed object holds a null stream, which only
 * close(), the destructor and move assignment check for. The destructor drops a failure to close,
 * so a writer that must know of it calls close() itself.
 */
#include "platform/binary_file.hpp"

#include "core/system_failure.hpp"

#include <cerrno>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/win32_text.hpp"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace frostmarch {
namespace {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wide_mode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

// Offsets are 64-bit on Windows too, where plain fseek takes a 32-bit long and could not pass 2
// GiB.
int seek_to(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET);
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

std::int64_t tell(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return ftello(file);
#endif
}

}  // namespace

Error last_system_error() {
  const int code = errno;
  // The C library need not set errno on failure; a code of 0 would otherwise be described as
  // success.
  if (code == 0) return make_error("Input/output error");
  return errno_failure(code);
}

bool file_name_refused(const std::filesystem::path& path) {
#ifdef _WIN32
  // CREATE_NEW fails when something already stands at the path, so the deletion below removes only
  // the empty file made by this probe.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    DeleteFileW(path.c_str());
    return false;
  }
  const DWORD code = GetLastError();
  return code == ERROR_INVALID_NAME || code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_BAD_PATHNAME;
#else
  // O_EXCL gives the same guarantee here: an existing file yields EEXIST, which is not among the
  // codes below, and the answer is false with the file untouched.
  errno = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  return errno == ENAMETOOLONG || errno == EINVAL || errno == EILSEQ;
#endif
}

Result<InputFile> InputFile::open(const std::filesystem::path& path) {
  errno = 0;
  std::FILE* file = open_file(path, "rb");
  if (!file) return last_system_error();
  // Reads go straight to the system: callers read large blocks, and bytes another handle wrote
  // since (the repair's copy of the client archive) are never hidden by a stale read-ahead buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return InputFile(file);
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (file_) std::fclose(file_);
    // The old stream is closed first, then the other object is left null so that its destructor
    // does not close the stream a second time.
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}

InputFile::~InputFile() {
  if (file_) std::fclose(file_);
}

Result<std::uint64_t> InputFile::size() {
  errno = 0;
  // The position is remembered and restored, so asking for the size between reads does not disturb
  // them: at byte 100 of a 5000-byte file it returns 5000 and the next read still starts at 100.
  const std::int64_t here = tell(file_);
  if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return last_system_error();
  const std::int64_t end = tell(file_);
  if (end < 0 || seek_to(file_, static_cast<std::uint64_t>(here)) != 0) return last_system_error();
  return static_cast<std::uint64_t>(end);
}

Status InputFile::seek(std::uint64_t offset) {
  errno = 0;
  if (seek_to(file_, offset) != 0) return last_system_error();
  return {};
}

Result<std::size_t> InputFile::read(std::span<char> buffer) {
  errno = 0;
  const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file_);
  // A short count means either the end of the file or an error, and only ferror tells them apart.
  // The flag is cleared so that a later short read is not blamed on this failure.
  if (n < buffer.size() && std::ferror(file_)) {
    std::clearerr(file_);
    return last_system_error();
  }
  return n;
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
  errno = 0;
  std::FILE* file = open_file(path, "wb");
  if (!file) return last_system_error();
  // Callers hand over large blocks; each goes straight to the system.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return OutputFile(file);
}

Result<OutputFile> OutputFile::append_existing(const std::filesystem::path& path) {
  errno = 0;
  // "r+b" never creates the file; every write then goes to the end.
  std::FILE* file = open_file(path, "r+b");
  if (!file) return last_system_error();
  std::setvbuf(file, nullptr, _IONBF, 0);
  if (std::fseek(file, 0, SEEK_END) != 0) {
    // The error is taken before fclose, which may overwrite errno.
    Error error = last_system_error();
    std::fclose(file);
    return error;
  }
  return OutputFile(file);
}

Result<OutputFile> OutputFile::update_existing(const std::filesystem::path& path) {
  errno = 0;
  std::FILE* file = open_file(path, "r+b");
  if (!file) return last_system_error();
  std::setvbuf(file, nullptr, _IONBF, 0);
  return OutputFile(file);
}

Status OutputFile::seek(std::uint64_t offset) {
  errno = 0;
  if (seek_to(file_, offset) != 0) return last_system_error();
  return {};
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (file_) std::fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

Status OutputFile::write(std::span<const char> bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    // Some of the bytes may have reached the file before the failure, so a caller that retries has
    // to seek or start again.
    Error error = last_system_error();
    std::clearerr(file_);
    return error;
  }
  return {};
}

Status OutputFile::flush() {
  errno = 0;
  // Order matters: fflush hands the stream's bytes to the system, and only then can the call below
  // push them to the disk.
  if (std::fflush(file_) != 0) return last_system_error();
#ifdef _WIN32
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_))))) return win32::last_error();
#else
  if (::fsync(fileno(file_)) != 0) return last_system_error();
#endif
  return {};
}

void OutputFile::start_flush() {
#ifdef __linux__
  // Only a hint: a failure here shows again, and is reported, at flush().
  if (std::fflush(file_) == 0) (void)::sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

Status OutputFile::close() {
  if (!file_) return {};
  errno = 0;
  // The member is nulled whatever fclose returns, as the stream is gone even after a failure. A
  // second close() then succeeds without doing anything.
  const int rc = std::fclose(std::exchange(file_, nullptr));
  if (rc != 0) return last_system_error();
  return {};
}

}  // namespace frostmarch
