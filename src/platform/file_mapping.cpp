/*
 * Turns whole files into spans of memory, with a Windows and a POSIX implementation behind the
 * same two move-only classes. Reading closes the file once the view exists, while writing keeps it
 * open beside the view until release(). A writer fills bytes(), may call write_back() with a
 * growing end as it goes, and finishes with close(), which reports the result of the last flush;
 * neither the span nor write_back() may be used after that. An empty file is not mapped but held
 * as a null address with size 0.
 */
#include "platform/file_mapping.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/system_failure.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.hpp"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace frostmarch {
namespace {

Result<std::size_t> mappable_size(const std::filesystem::path& path, std::uint64_t size) {
  // Matters where size_t has 32 bits: a file of 5 GiB would otherwise be cut to 1 GiB by the cast
  // below and mapped only in part.
  if (size > std::numeric_limits<std::size_t>::max()) {
    return about_path(path, make_error("the file is larger than this system can map"));
  }
  return static_cast<std::size_t>(size);
}

#ifdef _WIN32
Error failure_about(const std::filesystem::path& path) { return about_path(path, win32::last_error()); }

// A view stays valid once made: the file's and the mapping's handles are not needed for it.
Result<void*> map_view(HANDLE file, std::size_t size, bool writable) {
  ULARGE_INTEGER length{};
  // The call takes the size as two 32-bit halves: 5 GiB (5,368,709,120) becomes high 1 and low
  // 1,073,741,824.
  length.QuadPart = size;
  const HANDLE mapping = CreateFileMappingW(file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, length.HighPart,
                                            length.LowPart, nullptr);
  if (mapping == nullptr) return win32::last_error();
  void* view = MapViewOfFile(mapping, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, size);
  // The error is read before CloseHandle, which may overwrite the thread's last error.
  Error failure = view == nullptr ? win32::last_error() : Error{};
  CloseHandle(mapping);
  if (view == nullptr) return failure;
  return view;
}

HANDLE handle_of(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }
#else
Error failure_about(const std::filesystem::path& path) { return about_path(path, errno_failure(errno)); }

std::size_t page_size() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }
#endif

}  // namespace

#ifdef _WIN32
Result<MappedInput> MappedInput::open(const std::filesystem::path& path) {
  // While this handle is open, others may read, rename or delete the file but not open it for
  // writing.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure_about(path);
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file, &length)) {
    Error failure = failure_about(path);
    CloseHandle(file);
    return failure;
  }
  auto size = mappable_size(path, static_cast<std::uint64_t>(length.QuadPart));
  // A mapping of zero bytes is refused by the system, so an empty file takes a null view instead.
  // A size that failed the check also skips the mapping and is reported after the handle is
  // closed.
  Result<void*> view = size && *size > 0 ? map_view(file, *size, false) : Result<void*>(nullptr);
  CloseHandle(file);
  if (!size) return std::move(size).take_error();
  if (!view) return about_path(path, std::move(view).take_error());
  return MappedInput(static_cast<const char*>(*view), *size);
}

// Leaves the members as they are: the destructor needs them no more, and move assignment
// overwrites them right after.
void MappedInput::release() {
  if (address_ != nullptr) UnmapViewOfFile(address_);
}

Result<MappedOutput> MappedOutput::create(const std::filesystem::path& path, std::uint64_t size) {
  // Checked before the file is opened, because CREATE_ALWAYS would already have emptied an
  // existing one.
  auto length = mappable_size(path, size);
  if (!length) return std::move(length).take_error();
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure_about(path);
  // Mapping a file at a size larger than its own extends it to that size, taking its room.
  Result<void*> view = *length > 0 ? map_view(file, *length, true) : Result<void*>(nullptr);
  if (!view) {
    CloseHandle(file);
    return about_path(path, std::move(view).take_error());
  }
  return MappedOutput(static_cast<char*>(*view), *length, reinterpret_cast<std::intptr_t>(file));
}

Status MappedOutput::write_back(std::uint64_t end) {
  const std::size_t until = static_cast<std::size_t>(std::min<std::uint64_t>(end, size_));
  // Progress only moves forward: after a call with 4 MiB, one with 3 MiB does nothing, and one
  // with 6 MiB flushes just the last 2 MiB.
  if (until <= written_back_) return {};
  if (!FlushViewOfFile(address_ + written_back_, until - written_back_)) return win32::last_error();
  // Unlocking pages that were never locked takes them out of the process's working set.
  VirtualUnlock(address_, until);
  written_back_ = until;
  return {};
}

Status MappedOutput::close() {
  // Length 0 means up to the end of the view. The result is taken before release(), which removes
  // the view and could change the last error. With no view, as for an empty file or a second
  // close(), this succeeds.
  Status flushed = address_ == nullptr || FlushViewOfFile(address_, 0) ? Status{} : Status(win32::last_error());
  release();
  return flushed;
}

void MappedOutput::release() {
  if (address_ != nullptr) UnmapViewOfFile(address_);
  if (file_ != -1) CloseHandle(handle_of(file_));
  address_ = nullptr;
  file_ = -1;
}
#else
Result<MappedInput> MappedInput::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure_about(path);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    Error failure = failure_about(path);
    ::close(fd);
    return failure;
  }
  auto size = mappable_size(path, static_cast<std::uint64_t>(status.st_size));
  // mmap rejects a length of 0, so an empty file leaves here without a mapping, as does a size
  // that does not fit.
  if (!size || *size == 0) {
    ::close(fd);
    if (!size) return std::move(size).take_error();
    return MappedInput(nullptr, 0);
  }
  void* address = ::mmap(nullptr, *size, PROT_READ, MAP_SHARED, fd, 0);
  // errno is turned into an Error before close(), which may change it.
  Error failure = address == MAP_FAILED ? failure_about(path) : Error{};
  ::close(fd);  // the mapping keeps the file open
  if (address == MAP_FAILED) return failure;
  return MappedInput(static_cast<const char*>(address), *size);
}

void MappedInput::release() {
  if (address_ != nullptr) ::munmap(const_cast<char*>(address_), size_);
}

Result<MappedOutput> MappedOutput::create(const std::filesystem::path& path, std::uint64_t size) {
  auto length = mappable_size(path, size);
  if (!length) return std::move(length).take_error();
  // O_TRUNC drops any old content, so the allocation below starts from an empty file; the size was
  // checked first to keep a refused request from doing that.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failure_about(path);
  // The file's blocks are taken now: a mapped write that finds no room would end the process.
  void* address = nullptr;
  // posix_fallocate also extends the file to the full length, so the whole mapping lies inside it.
  // It returns its error code instead of setting errno, whereas mmap sets errno; both end up in
  // code, for one shared exit. It rejects a length of 0, hence the condition.
  int code = *length > 0 ? ::posix_fallocate(fd, 0, static_cast<off_t>(*length)) : 0;
  if (code == 0 && *length > 0) {
    address = ::mmap(nullptr, *length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) code = errno;
  }
  if (code != 0) {
    ::close(fd);
    return about_path(path, errno_failure(code));
  }
  return MappedOutput(static_cast<char*>(address), *length, fd);
}

Status MappedOutput::write_back(std::uint64_t end) {
  const std::size_t page = page_size();
  // Rounded down to whole pages, since a page still being filled should stay and the calls below
  // need page-aligned starts. With 4,096-byte pages an end of 10,000 gives 8,192. written_back_ is
  // therefore a page multiple too, and a partial last page is left to close().
  const std::size_t until = static_cast<std::size_t>(std::min<std::uint64_t>(end, size_)) / page * page;
  if (until <= written_back_) return {};
  // Started, not waited for: the decoder goes on while the disk writes, and close() waits for all.
#ifdef __linux__
  const int started = ::sync_file_range(static_cast<int>(file_), static_cast<off_t>(written_back_),
                                        static_cast<off_t>(until - written_back_), SYNC_FILE_RANGE_WRITE);
#else
  const int started = ::msync(address_ + written_back_, until - written_back_, MS_ASYNC);
#endif
  // written_back_ has not moved yet, so a later call tries the same range again.
  if (started != 0) return errno_failure(errno);
  // The pages are the file's: dropping them from the process loses nothing (the system keeps what
  // is not on the disk yet), and a later read fetches them again. Pages written back earlier and
  // read since are dropped again too.
  (void)::madvise(address_, until, MADV_DONTNEED);
  written_back_ = until;
  return {};
}

Status MappedOutput::close() {
  // MS_SYNC waits for the whole mapping, including ranges write_back() only started. The status is
  // built before release(), while the mapping and errno are still intact.
  Status flushed = address_ == nullptr || ::msync(address_, size_, MS_SYNC) == 0 ? Status{} : Status(errno_failure(errno));
  release();
  return flushed;
}

// Resetting both members makes a repeated call harmless, which close() relies on: the destructor
// calls this again afterwards.
void MappedOutput::release() {
  if (address_ != nullptr) ::munmap(address_, size_);
  if (file_ != -1) ::close(static_cast<int>(file_));
  address_ = nullptr;
  file_ = -1;
}
#endif

// The source is left with a null address, so its destructor unmaps nothing and the view has one
// owner.
MappedInput::MappedInput(MappedInput&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedInput& MappedInput::operator=(MappedInput&& other) noexcept {
  if (this != &other) {
    // The view held so far must go first, or its address would be lost and it would stay mapped.
    release();
    address_ = std::exchange(other.address_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedInput::~MappedInput() { release(); }

// The source's file_ becomes -1 as well, so only the new owner closes the file.
MappedOutput::MappedOutput(MappedOutput&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      file_(std::exchange(other.file_, -1)),
      written_back_(std::exchange(other.written_back_, 0)) {}

MappedOutput& MappedOutput::operator=(MappedOutput&& other) noexcept {
  if (this != &other) {
    // Closes the current file without a flush, as the destructor does; call close() beforehand if
    // its outcome matters.
    release();
    address_ = std::exchange(other.address_, nullptr);
    size_ = std::exchange(other.size_, 0);
    file_ = std::exchange(other.file_, -1);
    written_back_ = std::exchange(other.written_back_, 0);
  }
  return *this;
}

MappedOutput::~MappedOutput() { release(); }

}  // namespace frostmarch
