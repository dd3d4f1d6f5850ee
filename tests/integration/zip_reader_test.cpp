// The ZIP reader on archives written by the test writer, sound and damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "archive/zip_archive.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "support/zip_writer.hpp"

namespace frostmarch {
namespace {

using testing::make_zip;
using testing::patterned_bytes;
using testing::TempFolder;
using testing::write_file;
using testing::ZipEntrySpec;
using testing::ZipOptions;

// The entry's whole data, read in reads of `chunk` bytes.
Result<std::string> read_entry(zip::Archive& archive, std::size_t index, std::size_t chunk = 7000) {
  auto reader = archive.open_entry(index);
  if (!reader) return std::move(reader).take_error();
  std::string data;
  std::vector<char> buffer(chunk);
  for (;;) {
    auto n = reader.value().read(buffer);
    if (!n) return std::move(n).take_error();
    // A read of zero bytes is the end of the data. A failure at any point returns the error alone
    // and drops the data gathered so far.
    if (*n == 0) return data;
    data.append(buffer.data(), *n);
  }
}

// A second open in the same test overwrites the file, so each test lets one archive go out of
// scope before it opens the next.
class ZipReader : public ::testing::Test {
 protected:
  Result<zip::Archive> open(const std::string& bytes) {
    write_file(path_, bytes);
    return zip::Archive::open(path_);
  }
  // Declared before path_, whose initialiser calls dir_.path(): members are built in the order of
  // their declaration.
  TempFolder dir_;
  std::filesystem::path path_ = dir_.path() / "client.zip";
};

TEST_F(ZipReader, ReadsEveryMethodPlainAndZip64) {
  // Repetitive enough to compress, long enough to need many reads and several input refills.
  std::string big;
  // The lines alone come to 1,115,490 bytes, so reads of 7000 bytes must be repeated at least 160
  // times.
  for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i % 997) + " of the client data\n";
  big += patterned_bytes(300'000);
  for (bool zip64 : {false, true}) {
    std::vector<ZipEntrySpec> entries;
    // In ZIP, method 0 is stored, 8 deflate, 12 bzip2 and 93 Zstandard. Each is tried with the
    // large data and with none.
    for (std::uint16_t method : {0, 8, 12, 93}) {
      entries.push_back({.name = "m" + std::to_string(method) + ".bin", .data = big, .method = method});
      entries.push_back({.name = "empty" + std::to_string(method), .data = "", .method = method});
    }
    entries.push_back({.name = "Data/", .data = ""});
    auto archive = open(make_zip(entries, {.zip64 = zip64}));
    ASSERT_TRUE(archive) << archive.error();
    ASSERT_EQ(archive->size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(archive->entry(i).name, entries[i].name);
      // The large entries sit at even indexes and are read 7000 bytes at a time; the empty ones,
      // at odd indexes, get a 1 MiB buffer.
      auto data = read_entry(archive.value(), i, i % 2 ? 1 << 20 : 7000);
      ASSERT_TRUE(data) << entries[i].name << ": " << data.error();
      // Compared as a bool, so that a mismatch does not print over a megabyte of data on each
      // side.
      EXPECT_TRUE(*data == entries[i].data) << entries[i].name << " zip64=" << zip64;
    }
    EXPECT_TRUE(archive->entry(entries.size() - 1).is_folder());
    EXPECT_FALSE(archive->entry(0).is_folder());
  }
}

TEST_F(ZipReader, DecodesNamesAsUtf8OrCodePage437) {
  // Names without utf8_name are mapped byte by byte from CP437. Read that way, the second name's
  // first three bytes would become three characters instead of one.
  auto archive = open(make_zip({
      {.name = "Interface\\caf\x82.txt"},                    // CP437 0x82 is é
      {.name = "\xe2\x94\x80/ok.txt", .utf8_name = true},   // UTF-8 kept as it is
      {.name = "bad\xff.txt", .utf8_name = true},           // ill-formed UTF-8
      {.name = "box\xc4\xdb"},                                 // CP437 box drawing
  }));
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->entry(0).name, "Interface\\caf\xc3\xa9.txt");
  EXPECT_TRUE(archive->entry(0).name.find('\\') != std::string::npos);
  EXPECT_EQ(archive->entry(1).name, "\xe2\x94\x80/ok.txt");
  // The lone 0xFF becomes U+FFFD (EF BF BD): a bad name is repaired and does not fail the archive.
  EXPECT_EQ(archive->entry(2).name, "bad\xef\xbf\xbd.txt");
  EXPECT_EQ(archive->entry(3).name, "box\xe2\x94\x80\xe2\x96\x88");
}

// Little-endian field writes into an archive image.
void poke32(std::string& bytes, std::size_t at, std::uint32_t value) {
  // Overwrites in place, low byte first, so nothing after it moves: 10 is written as 0A 00 00 00.
  // The caller keeps `at + 3` inside the string.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(ZipReader, DamagedOrUnsupportedArchivesGiveTheirTexts) {
  const std::string sound = make_zip({{.name = "a.txt", .data = "hello"}, {.name = "b.txt", .data = "world"}});
  // Without an archive comment the end record is 22 bytes long and closes the file, so it is found
  // by counting back.
  const std::size_t end = sound.size() - 22;  // the end record
  const std::size_t directory = sound.find("PK\x01\x02");

  struct Case {
    const char* what;
    std::string bytes;
    const char* text;
  };
  // Cutting 30 bytes takes the whole 22-byte end record and 8 bytes of the directory before it, so
  // the search for the end record finds nothing.
  std::vector<Case> cases = {
      {"not a zip", "just some text, not an archive at all", "invalid Zip archive: Could not find central directory end"},
      {"empty file", "", "invalid Zip archive: Could not find central directory end"},
      {"cut short", sound.substr(0, sound.size() - 30), "invalid Zip archive: Could not find central directory end"},
      {"multi-disk", make_zip({{.name = "a"}}, {.disk_number = 1}),
       "unsupported Zip archive: Support for multi-disk files is not implemented"},
      {"multi-disk zip64", make_zip({{.name = "a"}}, {.zip64 = true, .disk_number = 2}),
       "unsupported Zip archive: Support for multi-disk files is not implemented"},
  };
  {
    std::string bytes = sound;
    poke32(bytes, end + 16, static_cast<std::uint32_t>(sound.size()));  // directory offset past the end
    cases.push_back({"directory outside", bytes, "invalid Zip archive: Invalid central directory size or offset"});
  }
  {
    std::string bytes = sound;
    bytes[directory + 2] = 'X';
    cases.push_back({"damaged record", bytes, "invalid Zip archive: Invalid Central Directory header"});
  }
  {
    std::string bytes = make_zip({{.name = "a", .data = "x"}}, {.zip64 = true});
    // The 20-byte locator sits just before the end record. Its offset field is 64 bits wide, but
    // the upper half is already zero in so small an archive, so writing the lower half is enough.
    const std::size_t locator = bytes.size() - 22 - 20;
    poke32(bytes, locator + 8, 3);  // the ZIP64 end record is not at offset 3
    cases.push_back({"zip64 locator wrong", bytes, "invalid Zip archive: File cannot contain ZIP64 central directory end"});
  }
  for (const auto& c : cases) {
    auto archive = open(c.bytes);
    ASSERT_FALSE(archive) << c.what;
    EXPECT_EQ(archive.error(), c.text) << c.what;
    // A damaged archive is worth fetching again; one that needs what the reader lacks is not.
    const bool damaged = std::string_view(c.text).starts_with("invalid Zip archive: ");
    EXPECT_EQ(archive.error_kind(), damaged ? ErrorKind::Damaged : ErrorKind::ServerFault) << c.what;
  }
  EXPECT_EQ(zip::Archive::open(dir_.path() / "missing.zip").error(), "No such file or directory");
}

TEST_F(ZipReader, EntriesThatCannotBeReadGiveTheirTexts) {
  std::string bytes = make_zip({
      {.name = "ok.txt", .data = "fine"},
      {.name = "secret.txt", .data = "xxxx", .encrypted = true},
      {.name = "lzma.bin", .data = "xxxx", .method = 14},
      {.name = "wrong-crc.txt", .data = "some data", .method = 8, .crc = 1234},
      {.name = "bad-local.txt", .data = "data"},
  });
  // Only the local header changes, so the archive still opens and the failure shows when that
  // entry is read. The entry must stay last in the list, where rfind finds it.
  bytes[bytes.rfind("PK\x03\x04") + 3] = 'Z';  // damage the last local header
  auto archive = open(bytes);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_TRUE(read_entry(archive.value(), 0));
  EXPECT_EQ(read_entry(archive.value(), 1).error(), "unsupported Zip archive: Password required to decrypt file");
  EXPECT_EQ(read_entry(archive.value(), 2).error(), "unsupported Zip archive: Compression method not supported");
  EXPECT_EQ(read_entry(archive.value(), 3).error(), "Invalid checksum");
  EXPECT_EQ(read_entry(archive.value(), 4).error(), "invalid Zip archive: Invalid local file header");
  for (std::size_t index : {1u, 2u}) EXPECT_EQ(read_entry(archive.value(), index).error_kind(), ErrorKind::ServerFault);
  // The kind cannot be told from the text here: a checksum failure has no "invalid Zip archive"
  // prefix, yet it too is Damaged.
  for (std::size_t index : {3u, 4u}) EXPECT_EQ(read_entry(archive.value(), index).error_kind(), ErrorKind::Damaged);
}

TEST_F(ZipReader, DataCutShortFailsTheChecksum) {
  const std::string data = patterned_bytes(50'000);
  for (std::uint16_t method : {0, 8, 12, 93}) {
    std::string bytes = make_zip({{.name = "f", .data = data, .method = method}});
    // Shrink the entry's recorded compressed size so the decoder sees only part of the data.
    const std::size_t directory = bytes.find("PK\x01\x02");
    std::uint32_t size = 0;
    // Offset 20 of a central record is the compressed size. For stored data 50,000 becomes 25,000,
    // while the recorded CRC still covers all the data.
    std::memcpy(&size, bytes.data() + directory + 20, 4);
    poke32(bytes, directory + 20, size / 2);
    auto archive = open(bytes);
    ASSERT_TRUE(archive) << archive.error();
    auto result = read_entry(archive.value(), 0);
    ASSERT_FALSE(result) << method;
    EXPECT_EQ(result.error(), "Invalid checksum") << method;
  }
}

// Offset of the central directory record of entry `index`.
std::size_t central_record(const std::string& bytes, std::size_t index) {
  // Each search starts past the 4-byte signature just found. `index` must be below the number of
  // records, and the signature must not occur in names or data.
  std::size_t at = bytes.find("PK\x01\x02");
  for (std::size_t i = 0; i < index; ++i) at = bytes.find("PK\x01\x02", at + 4);
  return at;
}

TEST_F(ZipReader, DataLargerThanDeclaredFailsBeforeItIsAllProduced) {
  const std::string data = patterned_bytes(1 << 20);
  for (std::uint16_t method : {0, 8, 12, 93}) {
    std::string bytes = make_zip({{.name = "small.txt", .data = data, .method = method}});
    poke32(bytes, central_record(bytes, 0) + 24, 10);  // "10 bytes when unpacked"
    auto archive = open(bytes);
    ASSERT_TRUE(archive) << archive.error();
    // Read here without read_entry, which would drop the count of bytes produced before the
    // failure.
    auto reader = archive.value().open_entry(0);
    ASSERT_TRUE(reader) << reader.error();
    std::vector<char> buffer(64 * 1024);
    std::size_t produced = 0;
    // Kept outside the loop so that its last value can tell a failure from a normal end, which
    // stop the loop alike.
    Result<std::size_t> n = std::size_t{0};
    while ((n = reader.value().read(buffer)) && *n > 0) produced += *n;
    ASSERT_FALSE(n) << method;
    EXPECT_EQ(n.error(), "invalid Zip archive: Entry data exceeds its declared size") << method;
    EXPECT_LE(produced, 10u) << method;
  }
}

TEST_F(ZipReader, EntryDataMustNotOverlapAnotherEntryOrTheCentralDirectory) {
  const std::vector<ZipEntrySpec> entries = {{.name = "a.txt", .data = "first entry", .method = 8},
                                             {.name = "b.txt", .data = "second entry"}};
  struct Case {
    const char* what;
    std::size_t record;  // the central record to change
    std::size_t field;   // offset of a 32-bit field in it
    std::uint32_t value;
    // Not always the changed one: moving b's record onto a's local entry makes reading a fail.
    std::size_t failing;  // the entry that fails
    std::string detail;
  };
  const std::string sound = make_zip(entries);
  const auto local_b = static_cast<std::uint32_t>(sound.find("PK\x03\x04", 4));
  const auto directory = static_cast<std::uint32_t>(central_record(sound, 0));
  // Field 42 is the local header's offset, field 20 the compressed size. In the second case a's
  // data starts at 35 or later (a 30-byte header and a 5-byte name), so a size of local_b must
  // carry it past local_b.
  const Case cases[] = {
      {"two records share one local entry", 1, 42, 0, 0, "Entry data overlaps another entry"},
      {"data runs into the next local header", 0, 20, local_b, 0, "Entry data overlaps another entry"},
      {"data runs into the central directory", 1, 20, directory, 1, "Entry data overlaps the central directory"},
      {"local header inside the central directory", 1, 42, directory, 1, "Invalid local file header"},
  };
  for (const auto& c : cases) {
    std::string bytes = sound;
    poke32(bytes, central_record(bytes, c.record) + c.field, c.value);
    auto archive = open(bytes);
    ASSERT_TRUE(archive) << c.what << ": " << archive.error();
    auto result = read_entry(archive.value(), c.failing);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), "invalid Zip archive: " + c.detail) << c.what;
  }
  auto archive = open(sound);
  ASSERT_TRUE(archive);
  EXPECT_EQ(read_entry(archive.value(), 0).value(), "first entry");
  EXPECT_EQ(read_entry(archive.value(), 1).value(), "second entry");
}

}  // namespace
}  // namespace frostmarch
