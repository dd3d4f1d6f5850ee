/*
 * Walks the archive from offset 0, one local header after another, on a thread that sleeps until
 * the download's final length covers the next read. Other threads reach it through mutex_ and
 * changed_. The written_ list joins the two sides: write_ahead adds a file after writing it, take
 * removes it when the caller accepts it, and the destructor deletes what is left.
 */
#include "client_install/unpack_ahead.hpp"

#include <algorithm>
#include <system_error>

#include "archive/entry_path.hpp"
#include "client_install/client_archive.hpp"
#include "client_install/entry_file.hpp"
#include "config/launcher_files.hpp"
#include "core/portable_path.hpp"
#include "platform/binary_file.hpp"
#include "platform/folder_confinement.hpp"

namespace frostmarch {
namespace {

// The header offset is compared too, so a directory record pointing at another copy of the same
// entry does not match. An encrypted record never does.
bool alike(const zip::Entry& local, const zip::Entry& record) {
  return local.local_header_offset == record.local_header_offset && local.name == record.name &&
         local.method == record.method && local.crc32 == record.crc32 &&
         local.compressed_size == record.compressed_size && local.uncompressed_size == record.uncompressed_size &&
         !record.is_encrypted();
}

}  // namespace

// The thread starts in the last initialiser because run() uses the mutex, the flags and both lists
// at once; thread_ must stay the last member declared.
UnpackAhead::UnpackAhead(std::filesystem::path game_folder, std::filesystem::path archive, PauseFlag stop)
    : game_folder_(std::move(game_folder)), archive_(std::move(archive)), stop_(std::move(stop)),
      thread_([this] { run(); }) {}

UnpackAhead::~UnpackAhead() {
  // Joining first lets the loops below read written_ and made_folders_ without the lock.
  finish();
  std::error_code ignored;
  for (const Written& file : written_) std::filesystem::remove(unpacking_name(file.target), ignored);
  if (any_taken_) return;
  // Innermost first; a folder that holds anything else stays.
  for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder) {
    std::filesystem::remove(*folder, ignored);
  }
}

void UnpackAhead::advance(std::uint64_t length) {
  {
    const std::lock_guard lock(mutex_);
    // Lengths of 5000 and then 1000 set this flag, and it stays set even if the length later
    // passes 5000 again.
    if (length < final_bytes_) started_over_ = true;
    final_bytes_ = length;
  }
  changed_.notify_all();
}

void UnpackAhead::finish() {
  {
    const std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  // The destructor calls finish() again after an explicit call; joinable() is false by then, so
  // the second call does nothing.
  if (thread_.joinable()) thread_.join();
}

bool UnpackAhead::take(const zip::Entry& record, const zip::EntryExtent& extent, const std::filesystem::path& target) {
  const std::lock_guard lock(mutex_);
  if (started_over_) return false;
  const auto found = std::find_if(written_.begin(), written_.end(), [&](const Written& file) {
    // With an extent ending at 900, a file whose data ended at 950 is refused, since its bytes
    // would run past what the directory allows.
    return file.target == target && alike(file.entry, record) && file.data_end <= extent.end;
  });
  if (found == written_.end()) return false;
  written_.erase(found);
  any_taken_ = true;
  return true;
}

bool UnpackAhead::wait_for(std::uint64_t length) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return finishing_ || started_over_ || final_bytes_ >= length; });
  // Finishing wins over length: even when the bytes are already final, the walk goes no further,
  // and the remaining entries are left to the unpacking.
  return !finishing_ && !started_over_;
}

void UnpackAhead::run() {
  // The download makes the file: it is there once its first bytes are.
  if (!wait_for(zip::kLocalHeaderFixedBytes)) return;
  auto opened = InputFile::open(archive_);
  if (!opened) return;
  const auto file = std::make_shared<InputFile>(std::move(opened).value());
  std::vector<char> buffer(kEntryCopyBufferBytes);
  for (std::uint64_t offset = 0;;) {
    if (!wait_for(offset + zip::kLocalHeaderFixedBytes)) return;
    auto length = zip::local_header_length(*file, offset);
    // The header's variable part must be final before it is parsed. With a 40-byte header at
    // offset 0 and data ending at 1040, the waits are for 40 and then 1040, and the next header is
    // sought at 1040.
    if (!length || !*length || !wait_for(offset + **length)) return;
    auto local = zip::read_local_entry(*file, offset);
    if (!local || !*local || !wait_for((*local)->data_end)) return;
    if (!write_ahead(**local, file, buffer)) return;
    offset = (*local)->data_end;
  }
}

// True means the walk may go on, also for an entry passed over; false ends it.
bool UnpackAhead::write_ahead(const zip::LocalEntry& local, const std::shared_ptr<InputFile>& file,
                              std::vector<char>& buffer) {
  const zip::Entry& entry = local.entry;
  const auto relative = entry_relative_path(entry.name);
  if (entry.is_folder() || !relative || is_launcher_file(*relative) || is_wow_exe_entry(*relative)) return true;
  if (!check_portable_path(entry.name)) return false;
  const auto target = game_folder_ / *relative;
  if (!is_inside_game_folder(game_folder_, target)) return false;
  {
    // Held for the look-up only, so that advance and take need not wait for a whole entry to be
    // written. Only this thread adds to written_.
    const std::lock_guard lock(mutex_);
    // The same name twice: the second would overwrite what the first record describes.
    if (std::any_of(written_.begin(), written_.end(), [&](const Written& file) { return file.target == target; })) {
      return false;
    }
  }
  make_folders(target.parent_path());
  auto reader = zip::open_local_entry(file, local);
  if (!reader) return false;
  if (write_entry_ahead(reader.value(), target, buffer, stop_)) return false;
  const std::lock_guard lock(mutex_);
  written_.push_back({entry, local.data_end, target});
  return true;
}

void UnpackAhead::make_folders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  std::error_code error;
  // Must run before the folders are created, or none would count as missing. For Data/a/b with
  // only Data present it collects b, then a; the reversed insert below stores a, then b.
  for (auto at = folder; at != game_folder_ && at != at.parent_path() && !std::filesystem::exists(at, error);
       at = at.parent_path()) {
    missing.push_back(at);
  }
  std::filesystem::create_directories(folder, error);
  made_folders_.insert(made_folders_.end(), missing.rbegin(), missing.rend());
}

}  // namespace frostmarch
