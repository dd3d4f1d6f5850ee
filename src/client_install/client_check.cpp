/*
 * Walks the archive's entries in index order, maps each to a path in the game folder and sorts the
 * outcome into damaged entry indices and patched entry names. Only the sizes and checksums
 * recorded for the entries are compared, so no entry is unpacked. Nothing is repaired here: the
 * caller gets the lists.
 */
#include "client_install/client_check.hpp"

#include <system_error>

#include "archive/crc32.hpp"
#include "archive/entry_names_check.hpp"
#include "archive/entry_path.hpp"
#include "client_install/entry_file.hpp"
#include "config/launcher_files.hpp"
#include "platform/binary_file.hpp"
#include "platform/folder_confinement.hpp"

namespace frostmarch {
namespace {

constexpr std::size_t kReadBufferBytes = 1024 * 1024;

// Size first, so that a truncated or grown file costs no read; then the CRC-32 of its bytes.
bool file_matches(const std::filesystem::path& file, const zip::Entry& entry, std::vector<char>& buffer) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  // On failure file_size gives the largest uintmax_t, which could equal a recorded size, so the
  // error is tested as well.
  if (std::filesystem::file_size(file, error) != entry.uncompressed_size || error) return false;
  auto input = InputFile::open(file);
  if (!input) return false;
  std::uint32_t crc = 0;
  std::uint64_t seen = 0;
  for (;;) {
    auto n = input->read(buffer);
    // A file that cannot be read counts as a mismatch and does not end the check.
    if (!n) return false;
    if (*n == 0) break;
    crc = zip::crc32_update(crc, std::span(buffer.data(), *n));
    seen += *n;
  }
  // The bytes are counted again because the file may change after the size test. An empty file
  // leaves both values at 0.
  return seen == entry.uncompressed_size && crc == entry.crc32;
}

}  // namespace

std::optional<std::filesystem::path> installed_file_of(const zip::Entry& entry, const std::filesystem::path& game_folder) {
  if (entry.is_folder()) return std::nullopt;
  auto relative = entry_relative_path(entry.name);
  if (!relative || is_launcher_file(*relative)) return std::nullopt;
  auto target = game_folder / *relative;
  if (!is_inside_game_folder(game_folder, target)) return std::nullopt;
  return target;
}

Result<ClientCheck> check_installed_client(const zip::Archive& archive, const std::filesystem::path& game_folder,
                                           const IsPatchedFile& is_patched, const CheckProgress& progress,
                                           const std::shared_ptr<std::atomic<bool>>& pause_flag) {
  if (auto names = check_entry_names(archive); !names) {
    return make_error("The server's client archive cannot be used to check or repair the game: " + names.error() + "; " +
                          kArchiveNameAdvice,
                      ErrorKind::ServerFault);
  }
  ClientCheck check;
  std::vector<char> buffer(kReadBufferBytes);
  const std::size_t total = archive.size();
  if (progress) progress(0, total);
  for (std::size_t i = 0; i < total; ++i) {
    // Pausing drops the results gathered so far.
    if (pause_flag && pause_flag->load(std::memory_order_relaxed)) return paused_by_user();
    const zip::Entry& entry = archive.entry(i);
    if (auto file = installed_file_of(entry, game_folder)) {
      if (is_patched && is_patched(*file)) {
        check.patched.push_back(entry.name);
      } else {
        if (!file_matches(*file, entry, buffer)) check.damaged.push_back(i);
        ++check.checked_files;
        // Adds the recorded size even when nothing was read: a missing 500-byte file still adds
        // 500.
        check.checked_bytes += entry.uncompressed_size;
      }
    }
    // Skipped and patched entries count too, so three entries report 0, 1, 2, 3.
    if (progress) progress(i + 1, total);
  }
  return check;
}

}  // namespace frostmarch
