// Speed of "Verify and repair" on an intact client: every installed file is compared with its
// central-directory record (size and CRC-32), the work the repair does before it fetches anything.
// Writes FILES files of MEBIBYTES in all under a temporary folder, with a ZIP central directory
// describing them, then checks the client three times and reports the best pass (files/s, GB/s).
// The files were just written, so this measures reading from the page cache: the CRC-32 cost and
// the per-file overhead. A cold read is bounded by the disk instead.
//
//   client_check [MEBIBYTES] [FILES]    (defaults 1024 and 2048)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "archive/zip_archive.hpp"
#include "client_install/client_check.hpp"

namespace {

namespace fs = std::filesystem;

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, unsigned long value) {
  put16(out, value & 0xFFFF);
  put16(out, (value >> 16) & 0xFFFF);
}

struct FileRecord {
  std::string name;
  unsigned long crc = 0;
  unsigned long size = 0;
};

// A ZIP file holding only a central directory and its end record: all the check reads.
std::string directory_only_zip(const std::vector<FileRecord>& files) {
  std::string directory;
  for (const FileRecord& file : files) {
    put32(directory, 0x02014b50);
    put16(directory, 20);  // made by
    put16(directory, 20);  // needed
    put16(directory, 0);   // flags
    put16(directory, 0);   // stored
    put32(directory, 0);   // time and date
    put32(directory, file.crc);
    put32(directory, file.size);
    put32(directory, file.size);
    put16(directory, static_cast<unsigned>(file.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, 0);  // local header offset: never read by the check
    directory += file.name;
  }
  std::string end;
  put32(end, 0x06054b50);
  put32(end, 0);
  put16(end, static_cast<unsigned>(files.size()));
  put16(end, static_cast<unsigned>(files.size()));
  put32(end, directory.size());
  put32(end, 0);
  put16(end, 0);
  return directory + end;
}

}  // namespace

int main(int argc, char** argv) {
  const long mebibytes = argc > 1 ? std::atol(argv[1]) : 1024;
  const long file_count = argc > 2 ? std::atol(argv[2]) : 2048;
  if (mebibytes <= 0 || file_count <= 0 || file_count > 65535) {
    std::fprintf(stderr, "usage: client_check [MEBIBYTES] [FILES (1-65535)]\n");
    return 2;
  }
  const fs::path root = fs::temp_directory_path() / ("frostmarch-client-check-" + std::to_string(::getpid()));
  const fs::path game = root / "game";
  const unsigned long file_size = static_cast<unsigned long>(mebibytes * 1024 * 1024 / file_count);

  std::vector<FileRecord> files;
  std::vector<char> bytes(file_size);
  for (long i = 0; i < file_count; ++i) {
    for (std::size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<char>((j * 131 + i * 7) >> 3);
    FileRecord file{"Data/part-" + std::to_string(i / 64) + "/file-" + std::to_string(i) + ".MPQ", 0, file_size};
    file.crc = crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    fs::create_directories((game / file.name).parent_path());
    std::ofstream(game / file.name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    files.push_back(std::move(file));
  }
  const std::string zip = directory_only_zip(files);
  std::ofstream(root / "directory.zip", std::ios::binary).write(zip.data(), static_cast<std::streamsize>(zip.size()));

  auto archive = frostmarch::zip::Archive::open(root / "directory.zip");
  if (!archive) {
    std::fprintf(stderr, "%s\n", archive.error().c_str());
    return 1;
  }
  double best = 0;
  std::size_t checked = 0, damaged = 0;
  for (int pass = 0; pass < 3; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    auto check = frostmarch::check_installed_client(*archive, game, nullptr, nullptr);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (!check) {
      std::fprintf(stderr, "%s\n", check.error().c_str());
      return 1;
    }
    checked = check->checked_files;
    damaged = check->damaged.size();
    best = pass == 0 ? seconds.count() : std::min(best, seconds.count());
  }
  fs::remove_all(root);
  const double total_bytes = static_cast<double>(file_size) * static_cast<double>(file_count);
  std::printf("client check: %zu files, %.0f MiB in %.3f s: %.0f files/s, %.2f GB/s (best of 3, %zu damaged)\n",
              checked, total_bytes / 1048576.0, best, static_cast<double>(checked) / best, total_bytes / best / 1e9,
              damaged);
  return damaged == 0 ? 0 : 1;
}
