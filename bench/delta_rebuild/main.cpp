// What a delta saves when a realm changes a patch file in place, and what rebuilding from it costs.
// Writes a file shaped like an MPQ (blocks of compressed-looking bytes, then a table of their
// places) of MEBIBYTES, changes it as realms do (1 % of its blocks rewritten in place, 4 MiB of new
// blocks inserted in the middle, the table rewritten), makes the delta as the operator tool does
// (zstd patch-from, long-distance matching), then rebuilds the new file from the old one and the
// delta as the launcher does, sampling the memory the process holds besides the mapped old file.
// The transfer times are worked out for one connection at 20 MB/s; the rebuild is measured.
//
//   delta_rebuild [MEBIBYTES]    (default 256)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>
#include <zstd.h>

#include "patches/delta_rebuild.hpp"

namespace {

namespace fs = std::filesystem;
constexpr double kConnectionBytesPerSecond = 20e6;

// Bytes that look compressed: no pattern a compressor could use.
struct Noise {
  std::uint64_t state;
  void fill(char* out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (i % 8 == 0) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
      }
      out[i] = static_cast<char>(state >> (8 * (i % 8)));
    }
  }
  std::string bytes(std::size_t size) {
    std::string text(size, '\0');
    fill(text.data(), size);
    return text;
  }
};

// Blocks of 4 to 64 KiB, then a table with each block's offset and size.
std::vector<std::string> make_blocks(std::size_t total, Noise& noise) {
  std::vector<std::string> blocks;
  for (std::size_t made = 0; made < total;) {
    const std::size_t size = std::min<std::size_t>(4096 + noise.state % (60 * 1024), total - made);
    blocks.push_back(noise.bytes(size));
    made += size;
  }
  return blocks;
}

void write_archive(const fs::path& path, const std::vector<std::string>& blocks) {
  std::ofstream out(path, std::ios::binary);
  std::uint64_t offset = 0;
  std::vector<std::uint64_t> table;
  for (const std::string& block : blocks) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    table.push_back(offset);
    table.push_back(block.size());
    offset += block.size();
  }
  out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size() * 8));
}

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string make_delta(const std::string& before, const std::string& now) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  int window_log = 10;
  while (window_log < 31 && (std::size_t{1} << window_log) < std::max(before.size(), now.size())) ++window_log;
  ZSTD_CCtx_setParameter(context, ZSTD_c_enableLongDistanceMatching, 1);
  ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, window_log);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setPledgedSrcSize(context, now.size());
  ZSTD_CCtx_refPrefix(context, before.data(), before.size());
  std::string delta(ZSTD_compressBound(now.size()), '\0');
  const std::size_t size = ZSTD_compress2(context, delta.data(), delta.size(), now.data(), now.size());
  ZSTD_freeCCtx(context);
  if (ZSTD_isError(size)) {
    std::fprintf(stderr, "delta_rebuild: %s\n", ZSTD_getErrorName(size));
    std::exit(1);
  }
  delta.resize(size);
  return delta;
}

// Kilobytes resident in the process's mappings other than the named file's.
std::uint64_t resident_kib_besides(const std::string& mapped_file) {
  std::ifstream smaps("/proc/self/smaps");
  std::uint64_t total = 0;
  bool counted = true;
  for (std::string line; std::getline(smaps, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
      counted = !line.ends_with(mapped_file);
    } else if (counted && line.starts_with("Rss:")) {
      total += std::strtoull(line.c_str() + 4, nullptr, 10);
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const fs::path folder = fs::temp_directory_path() / ("delta-rebuild-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path old_file = folder / "patch-4.MPQ";
  const fs::path new_file = folder / "patch-4.MPQ.new";
  const fs::path delta_file = folder / "patch-4.MPQ.delta";
  const fs::path rebuilt = folder / "patch-4.MPQ.rebuild.part";

  Noise noise{0x9e3779b97f4a7c15ull};
  std::vector<std::string> blocks = make_blocks(mebibytes << 20, noise);
  write_archive(old_file, blocks);
  for (std::size_t i = 0; i < blocks.size(); i += 100) noise.fill(blocks[i].data(), blocks[i].size());
  const std::vector<std::string> inserted = make_blocks(4 << 20, noise);
  blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(blocks.size() / 2), inserted.begin(), inserted.end());
  write_archive(new_file, blocks);
  blocks.clear();
  blocks.shrink_to_fit();
  ::malloc_trim(0);  // what the blocks held goes back, so that the rebuild's memory is its own

  std::uint64_t new_size = 0;
  {
    const std::string before = read_whole(old_file);
    const std::string now = read_whole(new_file);
    new_size = now.size();
    const std::string delta = make_delta(before, now);
    std::ofstream(delta_file, std::ios::binary).write(delta.data(), static_cast<std::streamsize>(delta.size()));
  }
  ::malloc_trim(0);
  const std::uint64_t delta_size = fs::file_size(delta_file);

  std::atomic<bool> done{false};
  const std::uint64_t before_kib = resident_kib_besides(old_file.string());
  std::uint64_t peak_kib = before_kib;
  std::thread sampler([&] {
    while (!done) {
      peak_kib = std::max(peak_kib, resident_kib_besides(old_file.string()));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const auto digest = frostmarch::rebuild_from_delta(old_file, delta_file, rebuilt, new_size);
  const double rebuild_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done = true;
  sampler.join();
  if (!digest) {
    std::fprintf(stderr, "delta_rebuild: %s\n", digest.error().c_str());
    return 1;
  }
  const bool same = read_whole(rebuilt) == read_whole(new_file);
  fs::remove_all(folder);

  const double whole_seconds = static_cast<double>(new_size) / kConnectionBytesPerSecond;
  const double delta_seconds = static_cast<double>(delta_size) / kConnectionBytesPerSecond + rebuild_seconds;
  std::printf("new file              %10.1f MiB\n", static_cast<double>(new_size) / (1 << 20));
  std::printf("delta                 %10.2f MiB  %5.2f %% of the file (goal <= 5 %%)\n",
              static_cast<double>(delta_size) / (1 << 20), 100.0 * static_cast<double>(delta_size) / static_cast<double>(new_size));
  std::printf("rebuild               %10.2f s\n", rebuild_seconds);
  std::printf("whole file at 20 MB/s %10.2f s\n", whole_seconds);
  std::printf("delta at 20 MB/s      %10.2f s  %5.2f %% of the whole file's time (goal <= 15 %%)\n", delta_seconds,
              100.0 * delta_seconds / whole_seconds);
  std::printf("peak resident memory  %10.1f MiB besides the mapped old file (goal <= 64 MiB), %.1f MiB before the rebuild\n",
              static_cast<double>(peak_kib) / 1024, static_cast<double>(before_kib) / 1024);
  std::printf("rebuilt file          %s\n", same ? "identical to the new file" : "DIFFERS from the new file");
  return same ? 0 : 1;
}
