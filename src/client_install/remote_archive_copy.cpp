#include "client_install/remote_archive_copy.hpp"

#include <system_error>

#include "net/ranged_fetch.hpp"
#include "platform/binary_file.hpp"

namespace frostmarch {
namespace {

// Writes each block of a ranged fetch at its own offset of the copy.
Status fetch_into(const std::string& url, const std::filesystem::path& path, const ObjectSpan& span) {
  auto file = OutputFile::update_existing(path);
  if (!file) return std::move(file).take_error();
  auto fetched = fetch_object_span(url, span, [&file](std::uint64_t offset, std::span<const char> bytes) -> Status {
    if (auto sought = file->seek(offset); !sought) return sought;
    return file->write(bytes);
  });
  if (!fetched) return fetched;
  return file->close();
}

}  // namespace

Result<RemoteArchiveCopy> RemoteArchiveCopy::start(const std::string& url, const std::filesystem::path& path) {
  auto tail = fetch_object_tail(url, zip::kEndRecordsMaxBytes);
  if (!tail) return std::move(tail).take_error();
  const std::uint64_t tail_start = tail->object_size - tail->bytes.size();
  {
    auto file = OutputFile::create(path);
    if (!file) return std::move(file).take_error();
    std::error_code error;
    // Sized like the archive without writing the bytes in between: the file system keeps them as a hole.
    std::filesystem::resize_file(path, tail->object_size, error);
    if (error) return make_error(error.message());
    if (auto sought = file->seek(tail_start); !sought) return std::move(sought).take_error();
    if (auto written = file->write(tail->bytes); !written) return std::move(written).take_error();
    if (auto closed = file->close(); !closed) return std::move(closed).take_error();
  }
  RemoteArchiveCopy copy(url, path, tail->object_size, tail->validator);

  // A central directory longer than the tail: fetch the rest of it.
  auto directory_start = zip::central_directory_start(path);
  if (!directory_start) return std::move(directory_start).take_error();
  if (*directory_start < tail_start) {
    if (auto fetched = fetch_into(url, path, {*directory_start, tail_start, copy.validator_, nullptr}); !fetched) {
      return std::move(fetched).take_error();
    }
  }
  return copy;
}

Status RemoteArchiveCopy::fetch(const zip::EntryExtent& extent,
                                const std::shared_ptr<std::atomic<bool>>& pause_flag) const {
  if (extent.end <= extent.begin) return {};
  return fetch_into(url_, path_, {extent.begin, extent.end, validator_, pause_flag});
}

}  // namespace frostmarch
