#pragma once
// The archive's SHA-256, computed on a thread of its own from the bytes the download has written,
// so that hashing runs beside the transfer instead of holding up its reads. The thread reads the
// file back (from the system's cache, just written) as far as its bytes are final and in order;
// with several connections that is the prefix before the first gap.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace frostmarch {

class ArchiveDigest {
 public:
  explicit ArchiveDigest(std::filesystem::path path);
  ~ArchiveDigest();
  ArchiveDigest(const ArchiveDigest&) = delete;
  ArchiveDigest& operator=(const ArchiveDigest&) = delete;

  // The file's first `length` bytes are final. A length below the last one means the file has
  // started over.
  void advance(std::uint64_t length);
  // Waits until the first `size` bytes are hashed and gives their digest in lower-case hex; nothing
  // when the file could not be read back or `size` bytes were never announced.
  std::optional<std::string> finish(std::uint64_t size);

 private:
  void run();

  std::filesystem::path path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t final_bytes_ = 0;  // announced by the download
  std::uint64_t hashed_ = 0;       // read and hashed by the thread
  std::uint64_t generation_ = 0;   // counts restarts
  std::optional<std::uint64_t> wanted_;  // set by finish()
  bool failed_ = false;
  bool done_ = false;              // the thread has ended
  bool quit_ = false;
  std::optional<std::string> digest_;
  std::thread thread_;
};

}  // namespace frostmarch
