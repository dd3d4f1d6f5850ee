// CRC-32 and streaming inflate throughput of the candidate libraries for unpacking the client:
// zlib (the baseline), libdeflate (CRC-32 only: it inflates whole buffers, not streams) and ISA-L
// (CRC-32 and streaming inflate).
//
//   build/bench/checksum_inflate_speed/checksum_inflate_speed [MEBIBYTES]
//
// CRC-32 runs over MEBIBYTES (default 256) of random bytes in 1 MiB calls, as unpacking does;
// inflate over Deflate data of base64 text (like the client's interface files) into a 1 MiB buffer.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

namespace {

constexpr std::size_t kChunk = 1024 * 1024;

double seconds_of(const std::function<void()>& work) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Runs the work (which leaves its checksum in `check`) and prints its best time of three.
void measure(const char* name, std::size_t bytes, const std::uint32_t& check, const std::function<void()>& work) {
  const double seconds = seconds_of(work);
  std::printf("%-28s %8.2f GB/s  (%.3f s, check %08x)\n", name, bytes / seconds / 1e9, seconds, check);
}

std::vector<unsigned char> random_bytes(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  std::mt19937_64 random(42);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t value = random();
    for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<unsigned char>(value >> (8 * b));
  }
  return bytes;
}

// Base64-like text lines of random bytes, compressed as raw Deflate at zlib's default level.
std::vector<unsigned char> deflated_text(std::size_t text_size, std::size_t& out_text_size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::mt19937 random(7);
  while (text.size() < text_size) {
    for (int i = 0; i < 76; ++i) text += kAlphabet[random() % 64];
    text += '\n';
  }
  out_text_size = text.size();
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> out(deflateBound(&stream, text.size()));
  stream.next_in = reinterpret_cast<Bytef*>(text.data());
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const std::size_t size = mebibytes * 1024 * 1024;
  const auto data = random_bytes(size);

  std::uint32_t check = 0;
  measure("CRC-32 zlib", size, check, [&] {
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t i = 0; i < size; i += kChunk) crc = crc32_z(crc, data.data() + i, kChunk);
    check = static_cast<std::uint32_t>(crc);
  });
  measure("CRC-32 libdeflate", size, check, [&] {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; i += kChunk) crc = libdeflate_crc32(crc, data.data() + i, kChunk);
    check = crc;
  });
  measure("CRC-32 ISA-L", size, check, [&] {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; i += kChunk) crc = crc32_gzip_refl(crc, data.data() + i, kChunk);
    check = crc;
  });

  std::size_t text_size = 0;
  auto packed = deflated_text(size / 4, text_size);
  std::vector<unsigned char> out(kChunk);
  measure("inflate zlib (output)", text_size, check, [&] {
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = packed.data();
    stream.avail_in = static_cast<uInt>(packed.size());
    uLong crc = 0;
    int status = Z_OK;
    while (status == Z_OK) {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      status = inflate(&stream, Z_NO_FLUSH);
      crc = crc32_z(crc, out.data(), out.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    check = static_cast<std::uint32_t>(crc);
  });
  measure("inflate ISA-L (output)", text_size, check, [&] {
    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_DEFLATE;
    state->next_in = packed.data();
    state->avail_in = static_cast<std::uint32_t>(packed.size());
    std::uint32_t crc = 0;
    while (state->block_state != ISAL_BLOCK_FINISH) {
      state->next_out = out.data();
      state->avail_out = static_cast<std::uint32_t>(out.size());
      if (isal_inflate(state.get()) < 0) break;
      crc = crc32_gzip_refl(crc, out.data(), out.size() - state->avail_out);
    }
    check = crc;
  });
  std::printf("inflate_state of ISA-L: %zu bytes\n", sizeof(inflate_state));
  return 0;
}
