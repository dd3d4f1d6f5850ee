#pragma once
// Unpacking while the client archive still arrives. A thread of its own follows the download's
// final bytes (as ArchiveDigest does) and writes each whole entry they pass under its unpacking
// name (client_install/entry_file.hpp), flushed to the disk, so that little is left to unpack when
// the last byte comes in. Nothing takes its real name here: the archive's digest and its central
// directory are not known yet. The unpacking after the digest check takes a file written ahead
// only for a directory record that describes its entry alike, renames it into place, and unpacks
// every other entry itself.
//
// Entries are found from their local headers, one after the other. The thread stops for good at
// the first entry it cannot take that way or cannot write (a length that follows the data, a name
// the unpacking would refuse, a link on the way, a refused write, a pause): what follows is left to
// the unpacking. Wow.exe, folders, the launcher's own files and names the unpacking skips are passed
// over.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "archive/zip_archive.hpp"
#include "commands/app_state.hpp"

namespace frostmarch {

class UnpackAhead {
 public:
  // `archive` is the file being downloaded into `game_folder`; `stop` (optional) is the download's
  // pause, which also cuts short the entry being written.
  UnpackAhead(std::filesystem::path game_folder, std::filesystem::path archive, PauseFlag stop);
  // Ends the thread and removes every file written ahead that was not taken, and, when none was
  // taken, the folders made for them.
  ~UnpackAhead();
  UnpackAhead(const UnpackAhead&) = delete;
  UnpackAhead& operator=(const UnpackAhead&) = delete;

  // The archive's first `length` bytes are final. A length below the last one means the file has
  // started over: nothing written so far is taken then.
  void advance(std::uint64_t length);
  // Lets the entry being written finish and ends the thread; call once the download has ended.
  void finish();
  // Whether `target` holds, under its unpacking name, the entry the directory's `record` describes
  // (one that reaches at most to `extent`'s end); if so, the file is the caller's from now on.
  bool take(const zip::Entry& record, const zip::EntryExtent& extent, const std::filesystem::path& target);

 private:
  struct Written {
    zip::Entry entry;  // as its local header told it
    std::uint64_t data_end = 0;
    std::filesystem::path target;
  };

  void run();
  bool wait_for(std::uint64_t length);
  bool write_ahead(const zip::LocalEntry& local, const std::shared_ptr<InputFile>& file, std::vector<char>& buffer);
  void make_folders(const std::filesystem::path& folder);

  std::filesystem::path game_folder_;
  std::filesystem::path archive_;
  PauseFlag stop_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t final_bytes_ = 0;
  bool started_over_ = false;
  bool finishing_ = false;
  bool any_taken_ = false;
  std::vector<Written> written_;
  std::vector<std::filesystem::path> made_folders_;  // outermost first
  std::thread thread_;
};

}  // namespace frostmarch
