#pragma once
// One archive entry written to its file in the game folder: under a temporary name first, renamed
// into place once all of it is there and its CRC-32 matched, so that a file under its real name
// is never half-written.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_archive.hpp"
#include "commands/app_state.hpp"

namespace frostmarch {

// What one worker's buffer holds as it carries an entry from the archive to its file.
inline constexpr std::size_t kEntryCopyBufferBytes = 1024 * 1024;

struct EntryFileFailure {
  enum class Cause {
    DamagedArchive,  // the entry's bytes were bad
    Disk,            // the disk refused
    Name,            // the file system cannot hold the entry's name
    Stopped,         // `stop` was set before the entry was whole
  };
  Cause cause;
  std::string text;
  ErrorKind kind = ErrorKind::Failed;  // of the failure that `text` tells (a full disk, a refused write)
};

// The next step after a client archive is found to name a file this system cannot make, or not the
// same file on every system: the archive is at fault, whatever the player does with the disk.
inline constexpr const char* kArchiveNameAdvice =
    "the archive is at fault, not your disk, so trying again will not help. Please tell the server's staff.";
// The same after a file could not be made under an entry's name (Cause::Name).
inline constexpr const char* kUnusableNameAdvice =
    "The server's client archive holds an entry whose name this system cannot give a file; the archive is at fault, "
    "not your disk, so trying again will not help. Please tell the server's staff.";

// The temporary file goes on failure; the target keeps what it held before. The file's bytes are
// flushed to the disk before it takes the target's name; the folder's entry is the caller's to
// flush (platform/durable_files.hpp). `stop` (optional) is looked at before each chunk, so that a
// large entry does not hold up a stop.
std::optional<EntryFileFailure> write_entry_file(zip::EntryReader& reader, const std::filesystem::path& target,
                                                 std::vector<char>& buffer, const PauseFlag& stop = nullptr);

// The first half of write_entry_file: the entry whole and flushed under unpacking_name(target),
// which is left for the caller to rename into place (or to remove).
std::optional<EntryFileFailure> write_entry_ahead(zip::EntryReader& reader, const std::filesystem::path& target,
                                                  std::vector<char>& buffer, const PauseFlag& stop = nullptr);
// The second half: what write_entry_ahead left takes the target's name (it goes on failure).
std::optional<EntryFileFailure> place_entry_written_ahead(const std::filesystem::path& target);

// Beside the target, in the same folder, so that the rename into place cannot cross file systems.
std::filesystem::path unpacking_name(const std::filesystem::path& target);

// The next step after a write the disk refused, for `work` ("the download"): room for a full drive,
// rights for a refused one, else just starting it again.
std::string disk_failure_step(ErrorKind kind, std::string_view work);

}  // namespace frostmarch
