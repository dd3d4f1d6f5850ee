/*
 * Hashes a file on its own thread while the file is still growing. advance announces how many
 * leading bytes are final, run hashes up to that point, and finish waits for the digest. The
 * shared counters are guarded by mutex_, and changed_ signals both ways.
 */
#include "client_install/archive_digest.hpp"

#include <vector>

#include "core/sha256.hpp"
#include "platform/binary_file.hpp"

namespace frostmarch {
namespace {

// Large sequential reads keep the thread's share of system calls small.
constexpr std::size_t kReadBytes = 1024 * 1024;

}  // namespace

// run() may start at once, so the members it uses must be initialized before thread_.
ArchiveDigest::ArchiveDigest(std::filesystem::path path) : path_(std::move(path)), thread_([this] { run(); }) {}

ArchiveDigest::~ArchiveDigest() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ArchiveDigest::advance(std::uint64_t length) {
  {
    const std::lock_guard lock(mutex_);
    if (length == final_bytes_) return;
    // A shorter length means that bytes already hashed may change, so a new generation makes run()
    // start over from offset 0.
    if (length < final_bytes_) {
      ++generation_;
      failed_ = false;
    }
    final_bytes_ = length;
  }
  changed_.notify_all();
}

// Returns nullopt if a read failed or the bytes hashed do not add up to `size`, so the whole
// length must be announced first.
std::optional<std::string> ArchiveDigest::finish(std::uint64_t size) {
  std::unique_lock lock(mutex_);
  wanted_ = size;
  changed_.notify_all();
  changed_.wait(lock, [&] { return done_; });
  return digest_;
}

void ArchiveDigest::run() {
  Sha256 hasher;
  std::vector<char> buffer(kReadBytes);
  std::optional<InputFile> file;
  std::uint64_t generation = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return quit_ || generation != generation_ || wanted_ || (!failed_ && hashed_ < final_bytes_); });
    if (quit_) break;
    if (generation != generation_) {
      generation = generation_;
      hasher = Sha256();
      hashed_ = 0;
      file.reset();
      continue;
    }
    if (failed_ || (wanted_ && hashed_ >= final_bytes_)) {
      // Everything announced is hashed (or cannot be): the answer is ready.
      if (!failed_ && hashed_ == *wanted_) digest_ = hasher.finish_hex();
      break;
    }
    const std::uint64_t from = hashed_;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), final_bytes_ - from));
    // Reading and hashing happen unlocked, so advance is not held up; the generation is compared
    // again afterwards.
    lock.unlock();
    bool read_ok = false;
    std::size_t got = 0;
    if (!file) {
      if (auto opened = InputFile::open(path_)) file.emplace(std::move(opened).value());
    }
    if (file && file->seek(from)) {
      auto n = file->read(std::span(buffer.data(), want));
      read_ok = n && *n == want;
      if (read_ok) {
        got = *n;
        hasher.update(std::span(buffer.data(), got));
      }
    }
    lock.lock();
    if (generation != generation_) continue;  // started over meanwhile: these bytes are stale
    if (read_ok) {
      hashed_ = from + got;
    } else {
      failed_ = true;
    }
  }
  done_ = true;
  lock.unlock();
  changed_.notify_all();
}

}  // namespace frostmarch
