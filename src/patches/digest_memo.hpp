#pragma once
// The SHA-256 of patch files the launcher has read, remembered in its own file
// Cache/WL/patch-digests.json by path, size and modification time, so that a start with nothing
// changed reads no large file to tell whether the listed patches are in place. manifest.json keeps
// its format; this file is the launcher's alone. It is only a shortcut: one that is missing,
// unreadable, too large or of another format is ignored and rebuilt, and one that cannot be written
// costs a read on the next start.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace frostmarch {

// Where the memo of a game folder is kept.
std::filesystem::path digest_memo_path(const std::filesystem::path& game_folder);

class DigestMemo {
 public:
  // What the game folder's memo remembers.
  static DigestMemo load(const std::filesystem::path& game_folder);
  // A memo that trusts nothing remembered: every digest asked for is read from its file, and
  // saving replaces what was remembered. For a check that is asked to look at the bytes themselves.
  static DigestMemo read_anew(const std::filesystem::path& game_folder);

  // The file's digest as 64 lower-case hexadecimal digits: the remembered one while the file has
  // the size and modification time it had when it was read, else read now and remembered; nothing
  // when the file cannot be read.
  std::optional<std::string> sha256_of(const std::filesystem::path& file);

  // Remembers the digest of a file whose bytes were just read while it was received, keyed by the
  // size and time the file has now.
  void remember(const std::filesystem::path& file, std::string sha256);

  // Writes the files asked about or remembered since the memo was made, when any digest was read
  // or remembered; every caller goes over the whole newest release, so files no longer listed drop
  // out. Failures are dropped: the next start reads those files again.
  void save() const;

 private:
  struct Entry {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // the file system's own count; compared, never interpreted
    std::string sha256;
  };

  explicit DigestMemo(std::filesystem::path game_folder) : game_folder_(std::move(game_folder)) {}
  std::string key_of(const std::filesystem::path& file) const;

  std::filesystem::path game_folder_;
  std::map<std::string, Entry> remembered_;  // as loaded
  std::map<std::string, Entry> used_;        // asked about or remembered since: what save() writes
  bool changed_ = false;
};

}  // namespace frostmarch
