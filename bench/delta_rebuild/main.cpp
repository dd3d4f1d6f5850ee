// What rebuilding a changed patch file from its delta costs the launcher: the rebuild's time and
// the memory the process holds besides the mapped old file (sampled every 20 ms), for an old file,
// the new file and the delta between them as frostmarch-cdn publishes it. bench/delta_install runs
// it on the pair it publishes; the rebuilt file is compared with the new one.
//
//   delta_rebuild OLD NEW DELTA
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "patches/delta_rebuild.hpp"

namespace {

namespace fs = std::filesystem;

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

bool same_bytes(const fs::path& a, const fs::path& b) {
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  std::string x(1 << 20, '\0');
  std::string y(1 << 20, '\0');
  while (left && right) {
    left.read(x.data(), static_cast<std::streamsize>(x.size()));
    right.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (left.gcount() != right.gcount() || x.compare(0, static_cast<std::size_t>(left.gcount()), y, 0,
                                                     static_cast<std::size_t>(right.gcount())) != 0)
      return false;
  }
  return left.eof() && right.eof();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: delta_rebuild OLD NEW DELTA\n");
    return 2;
  }
  const fs::path old_file = fs::absolute(argv[1]);
  const fs::path new_file = argv[2];
  const fs::path delta_file = argv[3];
  const fs::path rebuilt = fs::temp_directory_path() / ("delta-rebuild-" + std::to_string(::getpid()) + ".rebuild.part");
  const std::uint64_t new_size = fs::file_size(new_file);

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
  const bool same = same_bytes(rebuilt, new_file);
  fs::remove(rebuilt);

  std::printf("rebuild alone     %8.2f s\n", rebuild_seconds);
  std::printf("rebuild memory    %8.1f MiB besides the mapped old file (goal <= 64 MiB; %.1f MiB before it), for a file of %.1f MiB\n",
              static_cast<double>(peak_kib) / 1024, static_cast<double>(before_kib) / 1024,
              static_cast<double>(new_size) / (1 << 20));
  if (!same) std::printf("rebuilt file DIFFERS from the new file\n");
  return same ? 0 : 1;
}
