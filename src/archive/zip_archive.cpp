/*
 * Finds the end record in an archive's tail, walks the central directory it points to, and turns
 * each record into an Entry whose data can be streamed later. Archive::open does this once, and
 * the constructor then works out how far each entry's data may reach. Archive::open_entry holds
 * the local header against that limit and gives an EntryReader its decoder. A second route,
 * read_local_entry and then open_local_entry, builds the same reader from a local header alone.
 * Archive and its readers share one InputFile with a single position, so a seek and the reads
 * after it must not be mixed with other use.
 */
#include "archive/zip_archive.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "archive/crc32.hpp"
#include "archive/decoder.hpp"
#include "archive/entry_name.hpp"
#include "archive/zip_error.hpp"

namespace frostmarch::zip {
namespace {

// Signatures as u32 reads them, low byte first: the file bytes 50 4B 05 06 give 0x06054b50.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// Sizes of the fixed parts only; names, extra fields and comments follow them and are measured by
// lengths stored inside.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kUtf8Flag = 0x0800;
constexpr std::uint16_t kDataDescriptorFlag = 0x0008;

// ZIP numbers are little-endian and may sit at odd addresses, so they are put together byte by
// byte. The casts to unsigned char keep a byte of 0x80 or more from being sign-extended into the
// higher bits.
std::uint16_t u16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
std::uint32_t u32(const char* p) { return u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16; }
std::uint64_t u64(const char* p) { return u32(p) | static_cast<std::uint64_t>(u32(p + 4)) << 32; }

// Reads exactly buffer.size() bytes at `offset`; false when the file ends first.
Result<bool> read_at(InputFile& file, std::uint64_t offset, std::span<char> buffer) {
  // A failed seek or read is an Error, while a file that is merely too short is false, so callers
  // can choose their own message for it.
  if (auto sought = file.seek(offset); !sought) return std::move(sought).take_error();
  auto n = file.read(buffer);
  if (!n) return std::move(n).take_error();
  return *n == buffer.size();
}

// Sequential reads of the central directory through one buffer.
class CentralDirectoryCursor {
 public:
  CentralDirectoryCursor(InputFile& file, std::uint64_t end) : file_(file), end_(end) {}

  // Must run once before the first take, which reads on from wherever the file stands. It does not
  // empty the buffer, so it cannot be used to jump about later.
  Status start_at(std::uint64_t offset) {
    position_ = offset;
    if (auto sought = file_.seek(offset); !sought) return invalid_archive("Could not seek to start of central directory");
    return {};
  }

  // Copies the next n bytes into out; false when the central directory ends first.
  Result<bool> take(std::size_t n, std::string& out) {
    out.clear();
    while (out.size() < n) {
      if (pos_ == end_of_buffer_) {
        // position_ is the file offset just past the buffered bytes, not that of the next byte
        // handed out. Capping the read at end_ keeps bytes behind the directory from being taken
        // for records.
        const std::uint64_t left = end_ - position_;
        if (left == 0) return false;
        auto got = file_.read(std::span(buffer_, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer_, left))));
        if (!got) return std::move(got).take_error();
        if (*got == 0) return false;
        position_ += *got;
        pos_ = 0;
        end_of_buffer_ = *got;
      }
      // A record may straddle two fills of the buffer: with 10 bytes left and 46 wanted, the first
      // pass copies 10 and the next one refills and copies 36.
      const std::size_t chunk = std::min(n - out.size(), end_of_buffer_ - pos_);
      out.append(buffer_ + pos_, chunk);
      pos_ += chunk;
    }
    return true;
  }

 private:
  InputFile& file_;
  std::uint64_t end_;
  std::uint64_t position_ = 0;
  char buffer_[64 * 1024];
  std::size_t pos_ = 0;
  std::size_t end_of_buffer_ = 0;
};

// Sizes and offset that did not fit 32 bits come from the ZIP64 extra field, in this order.
void apply_zip64_extra(Entry& entry, std::string_view extra) {
  // The extra field is a chain of blocks, each a 2-byte id, a 2-byte length and that many bytes.
  // Lengths are clipped to what is left, so a block that claims too much ends the loop instead of
  // running past the text.
  while (extra.size() >= 4) {
    const std::uint16_t id = u16(extra.data());
    const std::uint16_t length = u16(extra.data() + 2);
    std::string_view body = extra.substr(4, std::min<std::size_t>(length, extra.size() - 4));
    if (id == kZip64ExtraId) {
      auto take = [&](std::uint64_t& field) {
        // Only fields whose 32-bit value is all ones have a 64-bit value here, packed without
        // gaps. If just compressed_size is 0xFFFFFFFF, the first 8 bytes of the body belong to it.
        // This is why the three calls below must keep their order.
        if (field != 0xFFFFFFFF || body.size() < 8) return;
        field = u64(body.data());
        body.remove_prefix(8);
      };
      take(entry.uncompressed_size);
      take(entry.compressed_size);
      take(entry.local_header_offset);
      return;
    }
    extra.remove_prefix(std::min<std::size_t>(extra.size(), 4u + length));
  }
}

// What the end records say about the directory; when a ZIP64 end record exists, its values replace
// the 16-bit and 32-bit ones.
struct EndRecord {
  std::uint64_t position = 0;  // of the end-of-central-directory record
  std::uint64_t entries = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;
  std::uint64_t directory_limit = 0;  // where the central directory must end at the latest
};

Result<EndRecord> find_end_record(InputFile& file, std::uint64_t file_size) {
  // Also keeps tail.size() - kEndSize below from wrapping around.
  if (file_size < kEndSize) return invalid_archive("Could not find central directory end");
  // The record is the last thing in the file but for a comment of at most 65,535 bytes.
  const std::uint64_t window = std::min<std::uint64_t>(file_size, kEndSize + 0xFFFF);
  std::string tail(static_cast<std::size_t>(window), '\0');
  auto read = read_at(file, file_size - window, tail);
  if (!read) return std::move(read).take_error();
  if (!*read) return invalid_archive("Could not find central directory end");
  // Starts one past the last place a record fits, because the loop steps back before it looks. In
  // a 22-byte file `at` goes from 1 to 0 and offset 0 is still tested. Searching backwards picks
  // the signature nearest the end of the file.
  std::size_t at = tail.size() - kEndSize + 1;
  do {
    --at;
    if (u32(tail.data() + at) == kEndSignature) break;
  } while (at > 0);
  // The loop also stops at offset 0 without a match, so the signature is tested once more.
  if (u32(tail.data() + at) != kEndSignature) return invalid_archive("Could not find central directory end");

  const char* record = tail.data() + at;
  EndRecord end;
  // Turns an index into the tail into an offset in the file: for a 100,000-byte file the window is
  // 65,557 bytes, so index 65,535 is offset 99,978.
  end.position = file_size - window + at;
  const std::uint16_t disk = u16(record + 4);
  const std::uint16_t directory_disk = u16(record + 6);
  const std::uint16_t entries_here = u16(record + 8);
  end.entries = u16(record + 10);
  end.directory_size = u32(record + 12);
  end.directory_offset = u32(record + 16);
  end.directory_limit = end.position;

  // A ZIP64 locator sits right before the record.
  std::uint32_t disks = 1;
  bool zip64 = false;
  char locator[kZip64LocatorSize];
  if (end.position >= kZip64LocatorSize) {
    auto found = read_at(file, end.position - kZip64LocatorSize, locator);
    if (!found) return std::move(found).take_error();
    zip64 = *found && u32(locator) == kZip64LocatorSignature;
  }
  // The 16-bit disk and count fields are judged only without ZIP64; with it they may hold filler,
  // and the 64-bit ones are checked instead.
  if (!zip64) {
    if (disk != 0 || directory_disk != 0 || entries_here != end.entries) {
      return unsupported_archive("Support for multi-disk files is not implemented");
    }
    return end;
  }

  const std::uint64_t zip64_end_offset = u64(locator + 8);
  disks = u32(locator + 16);
  const std::uint64_t locator_position = end.position - kZip64LocatorSize;
  char zip64_end[kZip64EndSize];
  // The ZIP64 end record must fit whole between its stated offset and the locator. The first test
  // comes first so that the subtraction cannot go below zero.
  if (zip64_end_offset > locator_position || locator_position - zip64_end_offset < kZip64EndSize) {
    return invalid_archive("File cannot contain ZIP64 central directory end");
  }
  auto read_end = read_at(file, zip64_end_offset, zip64_end);
  if (!read_end) return std::move(read_end).take_error();
  if (!*read_end || u32(zip64_end) != kZip64EndSignature) {
    return invalid_archive("File cannot contain ZIP64 central directory end");
  }
  const std::uint32_t disk64 = u32(zip64_end + 16);
  const std::uint32_t directory_disk64 = u32(zip64_end + 20);
  const std::uint64_t entries_here64 = u64(zip64_end + 24);
  end.entries = u64(zip64_end + 32);
  end.directory_size = u64(zip64_end + 40);
  end.directory_offset = u64(zip64_end + 48);
  // The ZIP64 end record stands between the directory and the classic one, so the directory has to
  // end before it.
  end.directory_limit = zip64_end_offset;
  if (disks > 1 || disk64 != 0 || directory_disk64 != 0 || entries_here64 != end.entries) {
    return unsupported_archive("Support for multi-disk files is not implemented");
  }
  return end;
}

}  // namespace

// Stated offsets are compared with positions in this very file, so a partial copy must keep the
// tail at its original place. The directory's size is not looked at here, and neither are its
// records.
Result<std::uint64_t> central_directory_start(const std::filesystem::path& path) {
  auto file = InputFile::open(path);
  if (!file) return std::move(file).take_error();
  auto file_size = file->size();
  if (!file_size) return std::move(file_size).take_error();
  auto end = find_end_record(file.value(), *file_size);
  if (!end) return std::move(end).take_error();
  if (end->directory_offset > end->directory_limit) return invalid_archive("Invalid central directory size or offset");
  return end->directory_offset;
}

Result<Archive> Archive::open(const std::filesystem::path& path) {
  auto opened = InputFile::open(path);
  if (!opened) return std::move(opened).take_error();
  auto file = std::make_shared<InputFile>(std::move(opened).value());
  auto file_size = file->size();
  if (!file_size) return std::move(file_size).take_error();

  auto end = find_end_record(*file, *file_size);
  if (!end) return std::move(end).take_error();
  // The offset is tested first so that the subtraction cannot wrap. With a limit of 1000, an
  // offset of 900 and a size of 200, 200 is more than the 100 left and the archive is refused.
  // Passing both tests also means that offset + size, used for the cursor's end, cannot overflow.
  if (end->directory_offset > end->directory_limit ||
      end->directory_size > end->directory_limit - end->directory_offset) {
    return invalid_archive("Invalid central directory size or offset");
  }

  CentralDirectoryCursor cursor(*file, end->directory_offset + end->directory_size);
  if (auto started = cursor.start_at(end->directory_offset); !started) return std::move(started).take_error();
  std::vector<Entry> entries;
  // The count comes from the file: grow as records are actually read.
  entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(end->entries, end->directory_size / kCentralSize)));
  std::string fixed, name, extra, comment;
  for (std::uint64_t i = 0; i < end->entries; ++i) {
    auto got = cursor.take(kCentralSize, fixed);
    if (!got) return std::move(got).take_error();
    if (!*got || u32(fixed.data()) != kCentralSignature) return invalid_archive("Invalid Central Directory header");
    const char* r = fixed.data();
    Entry entry;
    entry.flags = u16(r + 8);
    entry.method = u16(r + 10);
    entry.crc32 = u32(r + 16);
    entry.compressed_size = u32(r + 20);
    entry.uncompressed_size = u32(r + 24);
    entry.local_header_offset = u32(r + 42);
    // The three parts follow the fixed 46 bytes in this order. The comment is not kept, but it
    // must be consumed for the cursor to land on the next record.
    for (auto [length, target] : {std::pair{u16(r + 28), &name}, {u16(r + 30), &extra}, {u16(r + 32), &comment}}) {
      auto part = cursor.take(length, *target);
      if (!part) return std::move(part).take_error();
      if (!*part) return invalid_archive("Invalid Central Directory header");
    }
    // Has to come after the 32-bit fields are filled in, since it replaces only those that read
    // 0xFFFFFFFF.
    apply_zip64_extra(entry, extra);
    entry.name = decode_entry_name(name, entry.flags & kUtf8Flag);
    entries.push_back(std::move(entry));
  }
  return Archive(std::move(file), *file_size, end->directory_offset, std::move(entries));
}

// Sorts the local header offsets to find, for each entry, the next header after its own. With
// headers at 0, 100, 100 and 300 and the directory at 500, the limits are 100, 100, 100 and 500.
// entries_ keeps the directory's order, and data_limits_ runs parallel to it.
Archive::Archive(std::shared_ptr<InputFile> file, std::uint64_t file_size, std::uint64_t directory_offset,
                 std::vector<Entry> entries)
    : file_(std::move(file)), file_size_(file_size), directory_offset_(directory_offset), entries_(std::move(entries)) {
  std::vector<std::uint64_t> starts;
  starts.reserve(entries_.size());
  for (const Entry& entry : entries_) starts.push_back(entry.local_header_offset);
  std::sort(starts.begin(), starts.end());
  data_limits_.reserve(entries_.size());
  for (const Entry& entry : entries_) {
    const std::uint64_t start = entry.local_header_offset;
    const auto same = std::equal_range(starts.begin(), starts.end(), start);
    if (same.second - same.first > 1) {
      // A limit equal to the entry's own start leaves no room even for its header, so open_entry
      // refuses each record that shares it.
      data_limits_.push_back(start);
    } else {
      data_limits_.push_back(same.second == starts.end() ? directory_offset_ : std::min(*same.second, directory_offset_));
    }
  }
}

// The index must be below size(); it is not checked. Method, sizes and CRC come from the central
// directory, and the local header is used only to find where the data starts.
Result<EntryReader> Archive::open_entry(std::size_t index) {
  const Entry& entry = entries_[index];
  if (entry.is_encrypted()) return unsupported_archive("Password required to decrypt file");
  if (!is_supported_method(entry.method)) return unsupported_archive("Compression method not supported");

  char local[kLocalSize];
  auto read = read_at(*file_, entry.local_header_offset, local);
  if (!read) return std::move(read).take_error();
  if (!*read || u32(local) != kLocalSignature) return invalid_archive("Invalid local file header");
  // The local name and extra field can differ in length from the directory's copies, so the
  // lengths are taken from the local header itself.
  const std::uint64_t data_offset = entry.local_header_offset + kLocalSize + u16(local + 26) + u16(local + 28);
  if (data_offset > file_size_) return invalid_archive("Invalid local file header");
  const std::uint64_t limit = data_limits_[index];
  // The first test guards the subtraction in the second. With data at 140 and a limit of 300, up
  // to 160 compressed bytes are accepted.
  if (data_offset > limit || entry.compressed_size > limit - data_offset) {
    // Both cases are refused; this only picks the text, naming the directory when the data would
    // cross its start and another entry otherwise.
    return invalid_archive(data_offset > directory_offset_ || entry.compressed_size > directory_offset_ - data_offset
                               ? "Entry data overlaps the central directory"
                               : "Entry data overlaps another entry");
  }
  // Reading the local header moved the shared position, so it is set to the first data byte before
  // the decoder is made.
  if (auto sought = file_->seek(data_offset); !sought) return std::move(sought).take_error();
  return EntryReader(make_decoder(entry.method, CompressedSource(file_, entry.compressed_size)), entry.crc32,
                     entry.uncompressed_size);
}

EntryReader::EntryReader(std::unique_ptr<Decoder> decoder, std::uint32_t expected_crc, std::uint64_t declared_size)
    : decoder_(std::move(decoder)), expected_crc_(expected_crc), declared_size_(declared_size) {}
// These are defaulted here and not in the header because destroying the unique_ptr needs the full
// Decoder type, which the header only declares.
EntryReader::EntryReader(EntryReader&&) noexcept = default;
EntryReader& EntryReader::operator=(EntryReader&&) noexcept = default;
EntryReader::~EntryReader() = default;

Result<std::size_t> EntryReader::read(std::span<char> buffer) {
  if (finished_) return std::size_t{0};
  // Asking for one byte more than is left tells a lie about the size without producing much.
  const std::uint64_t left = declared_size_ - produced_;
  // With 10 bytes left and a 4096-byte buffer it asks for 11, so an eleventh byte shows that the
  // entry is too long. With nothing left it still asks for one, which is how the end is reached.
  auto n = decoder_->read(buffer.first(left < buffer.size() ? static_cast<std::size_t>(left) + 1 : buffer.size()));
  if (!n) return n;
  produced_ += *n;
  if (produced_ > declared_size_) return invalid_archive("Entry data exceeds its declared size");
  if (*n > 0) {
    crc_ = crc32_update(crc_, buffer.first(*n));
    return n;
  }
  // Only a read of zero bytes gets here and compares the checksum. Callers must read on until 0
  // before relying on the data, as earlier blocks were handed out unchecked.
  finished_ = true;
  if (crc_ != expected_crc_) return make_error("Invalid checksum", ErrorKind::Damaged);
  return std::size_t{0};
}

// An empty optional means that no complete local header starts here, while an Error means that
// reading failed. A 10-byte name and no extra field give 40.
Result<std::optional<std::uint64_t>> local_header_length(InputFile& file, std::uint64_t offset) {
  char local[kLocalSize];
  auto read = read_at(file, offset, local);
  if (!read) return std::move(read).take_error();
  if (!*read || u32(local) != kLocalSignature) return std::optional<std::uint64_t>{};
  return std::optional<std::uint64_t>{kLocalSize + u16(local + 26) + u16(local + 28)};
}

Result<std::optional<LocalEntry>> read_local_entry(InputFile& file, std::uint64_t offset) {
  auto length = local_header_length(file, offset);
  if (!length) return std::move(length).take_error();
  if (!*length) return std::optional<LocalEntry>{};
  // Both variable lengths are 16-bit, so this is at most 30 + 65,535 + 65,535 = 131,100 bytes,
  // whatever the file says.
  std::string header(static_cast<std::size_t>(**length), '\0');
  auto read = read_at(file, offset, header);
  if (!read) return std::move(read).take_error();
  if (!*read) return std::optional<LocalEntry>{};
  const char* r = header.data();
  LocalEntry local;
  Entry& entry = local.entry;
  entry.flags = u16(r + 6);
  entry.method = u16(r + 8);
  entry.crc32 = u32(r + 14);
  entry.compressed_size = u32(r + 18);
  entry.uncompressed_size = u32(r + 22);
  const std::size_t name_length = u16(r + 26);
  // The header holds exactly the fixed part, the name and the extra field, so this start is never
  // past its end, even when the extra field is empty.
  apply_zip64_extra(entry, std::string_view(header).substr(kLocalSize + name_length));
  // Set only after the extra field is applied: until then it is 0, which apply_zip64_extra leaves
  // alone.
  entry.local_header_offset = offset;
  // Tested after the ZIP64 values are in, so a size that is still all ones was not supplied by the
  // extra field.
  if (entry.flags & kDataDescriptorFlag || entry.compressed_size == 0xFFFFFFFF || entry.uncompressed_size == 0xFFFFFFFF) {
    return std::optional<LocalEntry>{};
  }
  entry.name = decode_entry_name(std::string_view(header).substr(kLocalSize, name_length), entry.flags & kUtf8Flag);
  local.data_offset = offset + **length;
  local.data_end = local.data_offset + entry.compressed_size;
  return std::optional<LocalEntry>{std::move(local)};
}

Result<EntryReader> open_local_entry(std::shared_ptr<InputFile> file, const LocalEntry& local) {
  if (local.entry.is_encrypted()) return unsupported_archive("Password required to decrypt file");
  if (!is_supported_method(local.entry.method)) return unsupported_archive("Compression method not supported");
  // The seek must come before the next statement, which moves `file` into the source.
  if (auto sought = file->seek(local.data_offset); !sought) return std::move(sought).take_error();
  return EntryReader(make_decoder(local.entry.method, CompressedSource(std::move(file), local.entry.compressed_size)),
                     local.entry.crc32, local.entry.uncompressed_size);
}

}  // namespace frostmarch::zip
