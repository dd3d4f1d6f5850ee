#pragma once
// Which files of an installed client differ from the client archive: every file entry's target in
// the game folder is compared by size and CRC-32 with the entry's record in the central directory.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/zip_archive.hpp"
#include "core/result.hpp"

namespace frostmarch {

// True for a file a patch installation placed: the archive's version of it is out of date.
using IsPatchedFile = std::function<bool(const std::filesystem::path& file)>;
using CheckProgress = std::function<void(std::size_t entries_done, std::size_t entry_count)>;

struct ClientCheck {
  std::vector<std::size_t> damaged;     // entries whose file is missing, of another size or other bytes
  std::vector<std::string> patched;     // entry names left alone because a patch replaced them
  std::size_t checked_files = 0;
  std::uint64_t checked_bytes = 0;
};

// Folder entries and entries whose names would leave the game folder are passed over; an archive
// naming a file that would not be the same on every system is refused before any file is read,
// the text naming the entry (archive/entry_names_check.hpp). Stops with
// "Paused by user" between files when the pause flag (optional) is set.
Result<ClientCheck> check_installed_client(const zip::Archive& archive, const std::filesystem::path& game_folder,
                                           const IsPatchedFile& is_patched, const CheckProgress& progress,
                                           const std::shared_ptr<std::atomic<bool>>& pause_flag = nullptr);

// Where an entry's file lies in the game folder; nullopt for a folder entry, a name that leaves it, or
// one of the launcher's own files (a repair neither checks nor writes those).
std::optional<std::filesystem::path> installed_file_of(const zip::Entry& entry, const std::filesystem::path& game_folder);

}  // namespace frostmarch
