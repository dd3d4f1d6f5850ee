#pragma once
// A small ZIP writer for tests: stored, Deflate, bzip2 and Zstandard entries, ZIP64 records,
// names as raw bytes, and deliberately odd archives (encryption flag, wrong CRC, other methods).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frostmarch::testing {

struct ZipEntrySpec {
  std::string name;  // stored as these bytes
  std::string data;  // uncompressed content
  // 0, 8, 12 and 93 compress `data`; any other method stores it unchanged under that number.
  std::uint16_t method = 0;
  bool utf8_name = false;           // general-purpose bit 11
  bool encrypted = false;           // general-purpose bit 0 (the data is not actually encrypted)
  std::optional<std::uint32_t> crc;  // a CRC-32 other than the data's
  bool unlisted = false;            // a local entry that the central directory leaves out
};

struct ZipOptions {
  bool zip64 = false;            // ZIP64 extra fields, end record and locator
  std::uint16_t disk_number = 0;  // written into the end record(s)
};

std::string make_zip(const std::vector<ZipEntrySpec>& entries, const ZipOptions& options = {});

std::uint32_t crc32_of(const std::string& data);

}  // namespace frostmarch::testing
