/*
 * Keeps a local file as large as the remote archive in which only the fetched ranges hold real
 * bytes. Starting it brings in the archive's tail and central directory, after which entries are
 * fetched on demand by their extent. A sorted list of held spans tells which bytes are real, and a
 * JSON record beside the copy carries that list to the next run. Both are tied to the object's
 * validator and size, so a changed archive starts afresh.
 */
#include "client_install/remote_archive_copy.hpp"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/files.hpp"
#include "net/ranged_fetch.hpp"
#include "platform/binary_file.hpp"
#include "platform/file_replace.hpp"
#include "core/system_failure.hpp"

namespace frostmarch {
namespace {

// How many received bytes may go unrecorded: what a killed repair fetches again at most.
constexpr std::uint64_t kRecordEveryBytes = 1024 * 1024;

std::filesystem::path record_path(const std::filesystem::path& copy) {
  return copy.parent_path() / (copy.filename().string() + ".json");
}

// Opens the existing file for update, since creating it anew would lose the ranges already held.
// The close is returned as the result because it too can fail.
Status write_at(const std::filesystem::path& path, std::uint64_t offset, std::span<const char> bytes) {
  auto file = OutputFile::update_existing(path);
  if (!file) return std::move(file).take_error();
  if (auto sought = file->seek(offset); !sought) return sought;
  if (auto written = file->write(bytes); !written) return written;
  return file->close();
}

}  // namespace

Result<RemoteArchiveCopy> RemoteArchiveCopy::start(const std::string& url, const std::filesystem::path& path) {
  auto tail = fetch_object_tail(url, zip::kEndRecordsMaxBytes);
  if (!tail) return std::move(tail).take_error();
  // The tail's position follows from the sizes: an object of 1000 bytes with a tail of 100 starts
  // it at 900. An object no longer than the tail gives 0.
  const std::uint64_t tail_start = tail->object_size - tail->bytes.size();
  RemoteArchiveCopy copy(url, path, tail->object_size, tail->validator);
  // A usable record keeps the copy and its spans. Otherwise old remains are removed first, so that
  // no stale record can vouch for the new, empty copy.
  if (!copy.load_record()) {
    discard(path);
    auto file = OutputFile::create(path);
    if (!file) return std::move(file).take_error();
    if (auto closed = file->close(); !closed) return std::move(closed).take_error();
    std::error_code error;
    // Sized like the archive without writing the bytes in between: the file system keeps them as a hole.
    std::filesystem::resize_file(path, tail->object_size, error);
    if (error) return about_path(path, system_failure(error));
  }
  // The tail must be in the file before the next step, which finds the central directory by
  // reading the copy itself.
  if (auto written = write_at(path, tail_start, tail->bytes); !written) return std::move(written).take_error();
  copy.note_fetched(tail_start, tail->object_size);

  // A central directory longer than the tail: fetch the rest of it.
  auto directory_start = zip::central_directory_start(path);
  if (!directory_start) return std::move(directory_start).take_error();
  // When the directory begins inside the tail, that start is already held and nothing is fetched.
  // With the tail at 900 and the directory at 850, just the bytes 850 to 900 are requested.
  if (auto fetched = copy.fetch_span(*directory_start, tail_start, nullptr); !fetched) {
    return std::move(fetched).take_error();
  }
  copy.save_record();
  return copy;
}

void RemoteArchiveCopy::discard(const std::filesystem::path& path) {
  // The record goes first: if the process ends between the two removals, what remains is a copy
  // without a record, which load_record refuses.
  std::error_code ignored;
  std::filesystem::remove(record_path(path), ignored);
  std::filesystem::remove(path, ignored);
}

Status RemoteArchiveCopy::fetch(const zip::EntryExtent& extent, const std::shared_ptr<std::atomic<bool>>& pause_flag,
                                const ReceivedBytes& on_received) {
  // An empty extent or one past the archive's end fetches nothing and still counts as success, so
  // a caller learns of the problem only when it reads the entry.
  if (extent.end <= extent.begin || extent.end > archive_size_) return {};
  auto fetched = fetch_span(extent.begin, extent.end, pause_flag, on_received);
  // Saved whether or not the fetch succeeded, so that a pause or a lost connection keeps the bytes
  // received since the last record.
  save_record();
  return fetched;
}

Status RemoteArchiveCopy::fetch_span(std::uint64_t begin, std::uint64_t end,
                                     const std::shared_ptr<std::atomic<bool>>& pause_flag,
                                     const ReceivedBytes& on_received) {
  // Only a held stretch at the beginning is skipped. With 100 to 400 held, a request for 100 to
  // 1000 starts at 400; a held span further inside the range is fetched again.
  begin = held_from(begin);
  if (begin >= end) return {};
  auto file = OutputFile::update_existing(path_);
  if (!file) return std::move(file).take_error();
  std::uint64_t unrecorded = 0;
  // The validator goes along with the request, binding the range to the version of the object that
  // the copy was started from.
  auto fetched = fetch_object_span(client_, url_, {begin, end, validator_, pause_flag},
                                   [&](std::uint64_t offset, std::span<const char> bytes) -> Status {
                                     if (auto sought = file->seek(offset); !sought) return sought;
                                     if (auto written = file->write(bytes); !written) return written;
                                     // Noted only after the write succeeded, so the list does not
                                     // claim bytes the file refused.
                                     note_fetched(offset, offset + bytes.size());
                                     if (on_received) on_received(bytes.size());
                                     unrecorded += bytes.size();
                                     if (unrecorded >= kRecordEveryBytes) {
                                       save_record();
                                       unrecorded = 0;
                                     }
                                     return {};
                                   });
  if (!fetched) return fetched;
  return file->close();
}

// Adds a span and restores the list's rule: sorted, with no two spans overlapping or touching.
// With 0 to 10 and 20 to 30 held, adding 10 to 20 leaves the single span 0 to 30.
void RemoteArchiveCopy::note_fetched(std::uint64_t begin, std::uint64_t end) {
  held_.emplace_back(begin, end);
  std::sort(held_.begin(), held_.end());
  std::vector<Span> merged;
  for (const Span& span : held_) {
    if (!merged.empty() && span.first <= merged.back().second) {
      // The larger end is kept because a span may lie wholly inside the one before it: 20 to 30
      // after 0 to 100 must not shorten it.
      merged.back().second = std::max(merged.back().second, span.second);
    } else {
      merged.push_back(span);
    }
  }
  held_ = std::move(merged);
}

std::uint64_t RemoteArchiveCopy::held_from(std::uint64_t offset) const {
  for (const Span& span : held_) {
    // One look is enough because touching spans have been merged: the byte at the returned end is
    // not held.
    if (span.first <= offset && offset < span.second) return span.second;
  }
  return offset;
}

// The record counts only for the same version of the archive: same validator, same size, and a
// copy of that size still beside it.
bool RemoteArchiveCopy::load_record() {
  // Without a validator there is no way to tell whether the archive changed, so nothing is resumed
  // and save_record writes nothing either.
  if (!validator_) return false;
  auto text = read_whole_file(record_path(path_));
  if (!text) return false;
  // Parsing with exceptions turned off yields a value that is not an object when the text is
  // broken, which the next test rejects.
  const auto record = nlohmann::json::parse(*text, nullptr, false);
  if (!record.is_object() || record.value("validator", "") != *validator_ ||
      record.value("size", std::uint64_t{0}) != archive_size_ || file_size_or_zero(path_) != archive_size_) {
    return false;
  }
  const auto spans = record.find("held");
  if (spans == record.end() || !spans->is_array()) return false;
  for (const auto& span : *spans) {
    if (!span.is_array() || span.size() != 2 || !span[0].is_number_unsigned() || !span[1].is_number_unsigned()) return false;
    const auto begin = span[0].get<std::uint64_t>(), end = span[1].get<std::uint64_t>();
    // Empty, inverted or overlong spans disqualify the record, since its claims decide which bytes
    // are never requested.
    if (begin >= end || end > archive_size_) return false;
    note_fetched(begin, end);
  }
  return true;
}

// Failing to write the record costs only a fetch again later.
void RemoteArchiveCopy::save_record() const {
  if (!validator_) return;
  nlohmann::json spans = nlohmann::json::array();
  // Each span becomes a two-number array, begin and exclusive end, the form load_record expects.
  for (const Span& span : held_) spans.push_back({span.first, span.second});
  const nlohmann::json record = {{"validator", *validator_}, {"size", archive_size_}, {"held", spans}};
  (void)replace_file(record_path(path_), record.dump());
}

}  // namespace frostmarch
