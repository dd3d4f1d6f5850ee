// What deciding which patch files are due costs at start-up, for a release whose list states each
// file's size and SHA-256: the first start reads every file once for its digest, later starts with
// nothing changed go by the remembered digests (Cache/WL/patch-digests.json) and read no patch file.
// Writes FILES patch files of MEBIBYTES in all under a temporary folder, plans the release once with
// nothing remembered, then ten times as a fresh start would (memo loaded, plan, memo saved), and
// reports the first time and the median of the others. The files were just written, so the first
// start reads from the page cache; from a cold disk it is bounded by the disk instead.
//
//   patch_status [MEBIBYTES] [FILES]    (defaults 1024 and 8)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/sha256.hpp"
#include "patches/digest_memo.hpp"
#include "patches/patch_plan.hpp"

namespace {

namespace fs = std::filesystem;
using frostmarch::DigestMemo;
using frostmarch::PatchFileState;

// Plans the release as a start does; the number of files found due.
std::size_t plan_once(const fs::path& game, const frostmarch::VersionEntry& release) {
  DigestMemo digests = DigestMemo::load(game);
  const auto plan = frostmarch::plan_patch_files(game, release, {}, digests);
  digests.save();
  return static_cast<std::size_t>(std::count_if(plan.begin(), plan.end(), [](const auto& file) {
    return file.state != PatchFileState::Installed;
  }));
}

double seconds_of(const fs::path& game, const frostmarch::VersionEntry& release, std::size_t& due) {
  const auto start = std::chrono::steady_clock::now();
  due += plan_once(game, release);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long mebibytes = argc > 1 ? std::atol(argv[1]) : 1024;
  const long file_count = argc > 2 ? std::atol(argv[2]) : 8;
  if (mebibytes <= 0 || file_count <= 0) {
    std::fprintf(stderr, "usage: patch_status [MEBIBYTES] [FILES]\n");
    return 2;
  }
  const fs::path game = fs::temp_directory_path() / ("frostmarch-patch-status-" + std::to_string(::getpid()));
  const std::size_t file_size = static_cast<std::size_t>(mebibytes) * 1024 * 1024 / static_cast<std::size_t>(file_count);

  frostmarch::VersionEntry release{"1", {}};
  std::vector<char> bytes(file_size);
  for (long i = 0; i < file_count; ++i) {
    for (std::size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<char>((j * 131 + static_cast<std::size_t>(i) * 7) >> 3);
    const std::string name = "patch-" + std::to_string(i) + ".MPQ";
    fs::create_directories(game / "Data");
    std::ofstream(game / "Data" / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    frostmarch::Sha256 hasher;
    hasher.update(bytes);
    release.files.push_back({"client/" + name, std::nullopt, file_size, hasher.finish_hex()});
  }

  std::size_t due = 0;
  const double first = seconds_of(game, release, due);
  std::vector<double> later;
  for (int pass = 0; pass < 10; ++pass) later.push_back(seconds_of(game, release, due));
  std::sort(later.begin(), later.end());
  fs::remove_all(game);

  std::printf("patch status, %ld files, %ld MiB: first start %.1f ms (every file read), unchanged start %.3f ms "
              "(median of 10, no file read)%s\n",
              file_count, mebibytes, first * 1e3, later[later.size() / 2] * 1e3, due == 0 ? "" : ", BUT FILES WERE DUE");
  return due == 0 ? 0 : 1;
}
