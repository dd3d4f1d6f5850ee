/*
 * Builds a ZIP archive in memory from a list of entries. make_zip appends each entry's local
 * header and packed data to the archive at once, while the matching central directory record
 * collects in a second string that is added after the last entry. The end records come last
 * because they give the directory's offset, size and entry count. Multi-byte numbers go through
 * the put functions, which build on one another to write little-endian fields. A failing
 * compressor ends the whole build with std::runtime_error.
 */
#include "support/zip_writer.hpp"

#include <stdexcept>

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

namespace frostmarch::testing {
namespace {

// Low byte first, and bits above 16 are dropped. Through put32, 0x04034b50 thus becomes the bytes
// 50 4B 03 04, the "PK" signature of a local header.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

std::string deflate_raw(const std::string& data) {
  z_stream stream{};
  // Negative window bits make zlib emit raw Deflate without its own header and trailer, which is
  // the form ZIP entries hold.
  deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the parameters set above; with that much room a single Z_FINISH call can
  // end the stream.
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string bzip2(const std::string& data) {
  // Worst-case room is the input plus 1% plus 600 bytes: 1000 bytes reserve 1610. The call
  // replaces the capacity in length with the size really used.
  unsigned length = static_cast<unsigned>(data.size() + data.size() / 100 + 600);
  std::string out(length, '\0');
  if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.data()),
                               static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK) {
    throw std::runtime_error("bzip2 failed");
  }
  out.resize(length);
  return out;
}

std::string zstandard(const std::string& data) {
  std::string out(ZSTD_compressBound(data.size()), '\0');
  const std::size_t length = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
  if (ZSTD_isError(length)) throw std::runtime_error("zstd failed");
  out.resize(length);
  return out;
}

std::string compress(std::uint16_t method, const std::string& data) {
  switch (method) {
    case 8: return deflate_raw(data);
    case 12: return bzip2(data);
    case 93: return zstandard(data);
    default: return data;
  }
}

}  // namespace

std::uint32_t crc32_of(const std::string& data) {
  return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

std::string make_zip(const std::vector<ZipEntrySpec>& entries, const ZipOptions& options) {
  std::string archive;
  std::string directory;
  std::uint64_t listed = 0;
  for (const auto& entry : entries) {
    const std::string packed = compress(entry.method, entry.data);
    // The checksum is taken over the uncompressed data, whatever the method, unless the entry
    // brings its own.
    const std::uint32_t crc = entry.crc.value_or(crc32_of(entry.data));
    const std::uint16_t flags = (entry.utf8_name ? 0x0800 : 0) | (entry.encrypted ? 0x0001 : 0);
    const std::uint64_t offset = archive.size();

    // The ZIP64 extra field has a 4-byte header and 24 bytes of payload: three 64-bit values in
    // the order uncompressed size, compressed size, offset. The same bytes go into the local and
    // the central record.
    std::string zip64_extra;
    if (options.zip64) {
      put16(zip64_extra, 0x0001);
      put16(zip64_extra, 24);
      put64(zip64_extra, entry.data.size());
      put64(zip64_extra, packed.size());
      put64(zip64_extra, offset);
    }
    // All ones in a 32-bit size field sends the reader to the ZIP64 extra field for the real
    // value.
    const std::uint32_t small_csize = options.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(packed.size());
    const std::uint32_t small_usize = options.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(entry.data.size());

    put32(archive, 0x04034b50);
    put16(archive, options.zip64 ? 45 : 20);
    put16(archive, flags);
    put16(archive, entry.method);
    put16(archive, 0);
    // A fixed DOS date, day 1 and month 1 of 1980 (1 << 5 | 1), keeps the output the same on every
    // run.
    put16(archive, 0x21);
    put32(archive, crc);
    put32(archive, small_csize);
    put32(archive, small_usize);
    put16(archive, static_cast<std::uint32_t>(entry.name.size()));
    put16(archive, static_cast<std::uint32_t>(zip64_extra.size()));
    archive += entry.name;
    archive += zip64_extra;
    archive += packed;
    // The local entry is already in the archive here, so later offsets count its bytes although
    // the directory and listed do not.
    if (entry.unlisted) continue;

    ++listed;
    put32(directory, 0x02014b50);
    put16(directory, 0x031E);
    put16(directory, options.zip64 ? 45 : 20);
    put16(directory, flags);
    put16(directory, entry.method);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, small_csize);
    put32(directory, small_usize);
    put16(directory, static_cast<std::uint32_t>(entry.name.size()));
    put16(directory, static_cast<std::uint32_t>(zip64_extra.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, options.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(offset));
    directory += entry.name;
    directory += zip64_extra;
  }
  const std::uint64_t directory_offset = archive.size();
  archive += directory;

  if (options.zip64) {
    const std::uint64_t zip64_end = archive.size();
    put32(archive, 0x06064b50);
    // This record's size leaves out the signature and the size field itself: 2+2+4+4 plus four
    // 8-byte values make 44.
    put64(archive, 44);
    put16(archive, 45);
    put16(archive, 45);
    put32(archive, options.disk_number);
    put32(archive, options.disk_number);
    put64(archive, listed);
    put64(archive, listed);
    put64(archive, directory.size());
    put64(archive, directory_offset);
    put32(archive, 0x07064b50);
    put32(archive, 0);
    put64(archive, zip64_end);
    put32(archive, 1);
  }
  put32(archive, 0x06054b50);
  // With ZIP64 the real disk number, counts, size and offset stand in the record above, and these
  // fields hold only the all-ones markers.
  put16(archive, options.zip64 ? 0xFFFF : options.disk_number);
  put16(archive, options.zip64 ? 0xFFFF : options.disk_number);
  put16(archive, options.zip64 ? 0xFFFF : static_cast<std::uint32_t>(listed));
  put16(archive, options.zip64 ? 0xFFFF : static_cast<std::uint32_t>(listed));
  put32(archive, options.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(directory.size()));
  put32(archive, options.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(directory_offset));
  put16(archive, 0);
  return archive;
}

}  // namespace frostmarch::testing
