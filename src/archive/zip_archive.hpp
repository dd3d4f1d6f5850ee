#pragma once
// A ZIP archive read from its central directory (PKWARE application note, ZIP64 included).
// Entries are streamed from the file one at a time; neither an entry nor the archive is ever held
// in memory as a whole. Methods: stored, Deflate, bzip2, Zstandard. No passwords, one disk only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/binary_file.hpp"
#include "core/result.hpp"

namespace frostmarch::zip {

struct Entry {
  std::string name;  // decoded to UTF-8
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;

  // Its name ends with a separator ("/" or a backslash).
  bool is_folder() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
  bool is_encrypted() const { return flags & 0x0001; }
};

class Decoder;

// The decompressed data of one entry, checked against its CRC-32 as it is read: the read that
// reaches the end fails with "Invalid checksum" when the data does not match. Data beyond the
// entry's declared size fails at once, so a small archive cannot unpack into gigabytes.
class EntryReader {
 public:
  EntryReader(EntryReader&&) noexcept;
  EntryReader& operator=(EntryReader&&) noexcept;
  ~EntryReader();

  // Up to buffer.size() bytes; 0 at the end of the entry.
  Result<std::size_t> read(std::span<char> buffer);

 private:
  friend class Archive;
  friend Result<EntryReader> open_local_entry(std::shared_ptr<InputFile> file, const struct LocalEntry& local);
  EntryReader(std::unique_ptr<Decoder> decoder, std::uint32_t expected_crc, std::uint64_t declared_size);
  std::unique_ptr<Decoder> decoder_;
  std::uint32_t expected_crc_;
  std::uint64_t declared_size_;
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
  bool finished_ = false;
};

// The largest tail of an archive that holds its end-of-central-directory record (with a comment of
// the greatest length) and the ZIP64 end record and locator right before it.
inline constexpr std::uint64_t kEndRecordsMaxBytes = 22 + 0xFFFF + 20 + 56;

// Where the archive's central directory starts, read from its end records alone, so that a copy
// holding only the archive's tail can tell which bytes the directory still needs.
Result<std::uint64_t> central_directory_start(const std::filesystem::path& path);

// The bytes an entry occupies in the archive: its local header, its data and any data descriptor.
struct EntryExtent {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;  // exclusive
};

// An entry as its local header alone describes it, for unpacking an archive whose central directory
// has not arrived yet. Nothing here is checked against the directory: the caller compares `entry`
// with the directory's record for the same place before it trusts what was read.
struct LocalEntry {
  Entry entry;                     // local_header_offset is where this header starts
  std::uint64_t data_offset = 0;
  std::uint64_t data_end = 0;      // exclusive; the next local header starts here
};

// The length of the local header at `offset` (its fixed part holds the lengths of the rest), read
// from the header's first kLocalHeaderFixedBytes; nothing when no local header starts there.
inline constexpr std::uint64_t kLocalHeaderFixedBytes = 30;
Result<std::optional<std::uint64_t>> local_header_length(InputFile& file, std::uint64_t offset);

// The whole local header at `offset`; nothing when its entry's sizes are not in it (they follow the
// data, in a data descriptor) or it is not a local header, since then where the entry ends is unknown.
Result<std::optional<LocalEntry>> read_local_entry(InputFile& file, std::uint64_t offset);

// The local entry's data, checked against the local header's CRC-32 and size as open_entry does.
Result<EntryReader> open_local_entry(std::shared_ptr<InputFile> file, const LocalEntry& local);

class Archive {
 public:
  // Opens the file and reads its central directory.
  static Result<Archive> open(const std::filesystem::path& path);

  std::size_t size() const { return entries_.size(); }
  const Entry& entry(std::size_t index) const { return entries_[index]; }

  // The entry's data. Refuses encrypted entries and unknown methods, and checks the local header
  // and that the entry's data ends before the next entry's local header and before the central
  // directory (records sharing one local entry, or data laid over another, are refused).
  // One reader at a time: opening another one ends the previous one's use of the file.
  Result<EntryReader> open_entry(std::size_t index);

  // From its local header up to the next entry's local header or the central directory.
  EntryExtent extent(std::size_t index) const { return {entries_[index].local_header_offset, data_limits_[index]}; }

 private:
  Archive(std::shared_ptr<InputFile> file, std::uint64_t file_size, std::uint64_t directory_offset,
          std::vector<Entry> entries);

  std::shared_ptr<InputFile> file_;
  std::uint64_t file_size_;
  std::uint64_t directory_offset_;
  std::vector<Entry> entries_;
  // Per entry: where its data must end at the latest (the next local header, or the central
  // directory); its own offset when another record names the same local header.
  std::vector<std::uint64_t> data_limits_;
};

}  // namespace frostmarch::zip
