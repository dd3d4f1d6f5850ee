#include "client_install/client_archive.hpp"

#include <algorithm>
#include <functional>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "commands/names.hpp"
#include "core/files.hpp"
#include "core/system_failure.hpp"
#include "client_install/client_files.hpp"
#include "client_install/entry_file.hpp"
#include "client_install/unpack_ahead.hpp"
#include "archive/entry_names_check.hpp"
#include "archive/entry_path.hpp"
#include "net/resume_record.hpp"
#include "platform/durable_files.hpp"
#include "config/launcher_files.hpp"
#include "platform/folder_confinement.hpp"
#include "platform/file_digest.hpp"
#include "archive/zip_archive.hpp"

namespace frostmarch {
namespace {

// Entries are unpacked by this many workers at once, each with a reader of the archive of its own:
// copying an entry from the system's cache into its new file keeps a core busy, so a second one
// nearly halves the wait between the end of the download and a playable game.
constexpr std::size_t kUnpackWorkers = 2;

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void send_progress(EventSink& events, std::size_t current, std::size_t total) {
  (void)emit_event(events, names::event::kClientExtractProgress,
                   {{"currentEntry", current}, {"phase", "unpacking"}, {"totalEntries", total}});
}

// Why unpacking stopped: the archive's bytes are bad (fetching it again helps), the archive needs
// something this reader lacks, names files that would not be the same on every system, or names an
// entry this system cannot give a file (fetching it again does not), a link in the game folder
// would carry an entry outside it, the disk refused a write, or the launcher is closing.
enum class Fault { DamagedArchive, UnsupportedArchive, UnsafeNames, UnusableName, OutsideFolder, Disk, Stopped };

struct UnpackFailure {
  Fault fault;
  std::string text;
  ErrorKind kind = ErrorKind::Failed;  // what the disk said, for a Disk fault
  std::string place = {};               // the file being written, when the fault is about it
};

// A failure of the ZIP reader that is about the archive's bytes, not about reading the file.
bool is_archive_fault(const Error& error) {
  return error.kind == ErrorKind::Damaged || error.kind == ErrorKind::ServerFault;
}

Fault fault_of_reader_error(const Error& error) {
  return error.kind == ErrorKind::ServerFault ? Fault::UnsupportedArchive : Fault::DamagedArchive;
}

// The player sees what went wrong and what to do next. A damaged archive is removed, so the next
// download fetches a fresh copy instead of failing on the same bytes for ever.
Error explain_fault(const UnpackFailure& failure, const std::string& entry_name,
                    const std::filesystem::path& game_folder) {
  if (failure.fault == Fault::OutsideFolder) {
    return make_error("Refusing to write " + entry_name + ": a link leads it outside the game folder");
  }
  std::string text = failure.text;
  if (!entry_name.empty()) text += " (unpacking " + entry_name + ")";
  switch (failure.fault) {
    case Fault::DamagedArchive: {
      discard_download(client_archive_path(game_folder));
      return make_error(text + ". The downloaded client archive is damaged and has been removed; start the download "
                               "again to fetch a fresh copy.",
                        ErrorKind::Damaged);
    }
    case Fault::UnsupportedArchive:
      return make_error(text + ". This launcher cannot unpack the server's client archive; please tell the server's staff.",
                        ErrorKind::ServerFault);
    case Fault::UnsafeNames:
      return make_error("The server's client archive cannot be installed: " + text + "; " + kArchiveNameAdvice,
                        ErrorKind::ServerFault);
    case Fault::UnusableName:
      return make_error(text + ". " + kUnusableNameAdvice, ErrorKind::ServerFault);
    case Fault::OutsideFolder:
      break;  // told above, without the entry in brackets
    case Fault::Disk:
      return make_error(text + ". No file was left half-written. " + disk_failure_step(failure.kind, "the download") +
                            " to finish the installation.",
                        failure.kind);
    case Fault::Stopped:
      return make_error("Unpacking stopped as the launcher closed; start the download again to finish the installation.",
                        ErrorKind::Paused);
  }
  return make_error(text);
}

Error explain(const UnpackFailure& failure, const std::string& entry_name, const std::filesystem::path& game_folder) {
  return at_place(explain_fault(failure, entry_name, game_folder), failure.place);
}

// The entries in central-directory order, Wow.exe's apart: the game counts as installed when
// Wow.exe is there, so it must not be there before every other entry is.
struct UnpackOrder {
  std::vector<std::size_t> first;
  std::vector<std::size_t> last;
};

UnpackOrder unpack_order(const zip::Archive& archive) {
  UnpackOrder order;
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const auto relative = entry_relative_path(archive.entry(i).name);
    (relative && is_wow_exe_entry(*relative) ? order.last : order.first).push_back(i);
  }
  return order;
}

Fault fault_of_entry_file(EntryFileFailure::Cause cause) {
  switch (cause) {
    case EntryFileFailure::Cause::DamagedArchive:
      return Fault::DamagedArchive;
    case EntryFileFailure::Cause::Disk:
      return Fault::Disk;
    case EntryFileFailure::Cause::Name:
      return Fault::UnusableName;
    case EntryFileFailure::Cause::Stopped:
      return Fault::Stopped;
  }
  return Fault::Disk;
}

bool is_set(const PauseFlag& flag) { return flag && flag->load(std::memory_order_relaxed); }

// The folders whose entries unpacking changed: each file's folder and every folder above it up to
// the game folder (a folder made for the file is itself a new entry in its parent).
class TouchedFolders {
 public:
  explicit TouchedFolders(const std::filesystem::path& game_folder) : game_folder_(game_folder) {}

  void add(const std::filesystem::path& file) {
    // Up from the file's folder to the game folder; a folder seen before had its parents added then.
    for (auto folder = file.parent_path(); folders_.insert(folder).second; folder = folder.parent_path()) {
      if (folder == game_folder_ || folder == folder.parent_path()) break;
    }
  }

  // Each file's bytes were flushed before its rename; flushing each folder once here, rather than
  // after every rename, makes every name durable at the cost of one flush per folder, not per file.
  // Until then a crash may lose a name, never leave a half-written file under one, and the marker,
  // removed only after this, sends the player back to "Finish installation".
  Status flush() const {
    for (const auto& folder : folders_) {
      if (auto flushed = flush_folder(folder); !flushed) return flushed;
    }
    return {};
  }

 private:
  std::filesystem::path game_folder_;
  std::set<std::filesystem::path> folders_;
};

struct EntryFailure {
  UnpackFailure failure;
  std::string entry_name;
};

// One entry into its place; nothing for an entry that is skipped (a name that is not a plain
// relative path, or one of the launcher's own files: the CDN never replaces the launcher, its
// configuration or its records).
std::optional<EntryFailure> unpack_entry(zip::Archive& archive, std::size_t index, const std::filesystem::path& game_folder,
                                         std::vector<char>& buffer, const PauseFlag& stop, UnpackAhead* ahead,
                                         const std::function<void(const std::filesystem::path&)>& touch) {
  const zip::Entry& entry = archive.entry(index);
  auto reader = archive.open_entry(index);
  if (!reader) {
    Error error = std::move(reader).take_error();
    return EntryFailure{{fault_of_reader_error(error), std::move(error.message)}, entry.name};
  }
  const auto relative = entry_relative_path(entry.name);
  if (!relative || is_launcher_file(*relative)) return std::nullopt;
  const auto target = game_folder / *relative;
  std::error_code ignored;
  if (entry.is_folder()) {
    if (is_inside_game_folder(game_folder, target)) std::filesystem::create_directories(target, ignored);
    return std::nullopt;
  }
  // Checked before any folder is made: a link on the way must not carry folders outside either.
  if (!is_inside_game_folder(game_folder, target)) return EntryFailure{{Fault::OutsideFolder, ""}, entry.name};
  std::filesystem::create_directories(target.parent_path(), ignored);
  touch(target);
  const bool written_ahead = ahead && ahead->take(entry, archive.extent(index), target);
  auto failure = written_ahead ? place_entry_written_ahead(target) : write_entry_file(reader.value(), target, buffer, stop);
  if (failure) {
    return EntryFailure{{fault_of_entry_file(failure->cause), failure->text, failure->kind, utf8_text(target)}, entry.name};
  }
  return std::nullopt;
}

// What the workers of one unpacking share: the count of entries done (sent as progress), the
// folders they touched, and the first failure, after which no worker takes another entry (the
// others finish the one they are writing).
class UnpackRun {
 public:
  UnpackRun(const std::filesystem::path& game_folder, EventSink& events, const PauseFlag& stop, UnpackAhead* ahead,
            std::size_t total)
      : game_folder_(game_folder), events_(events), stop_(stop), ahead_(ahead), total_(total), touched_(game_folder) {}

  // Unpacks `entries` with up to `workers` workers, each taking the next entry nobody has taken;
  // the first worker reads through `archive`, the others open the archive again for readers of
  // their own (one that cannot leaves the entries to the others).
  void unpack(zip::Archive& archive, const std::vector<std::size_t>& entries, std::size_t workers) {
    std::atomic<std::size_t> next = 0;
    auto work = [&](zip::Archive& reader) {
      std::vector<char> buffer(kEntryCopyBufferBytes);
      for (std::size_t taken; !failed() && (taken = next++) < entries.size();) {
        const std::size_t index = entries[taken];
        if (is_set(stop_)) return fail({{Fault::Stopped, ""}, reader.entry(index).name});
        auto failure = unpack_entry(reader, index, game_folder_, buffer, stop_, ahead_,
                                    [this](const std::filesystem::path& file) { touch(file); });
        if (failure) return fail(std::move(*failure));
        entry_done();
      }
    };
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < std::min(workers, entries.size()); ++i) {
      helpers.emplace_back([&] {
        if (auto reader = zip::Archive::open(client_archive_path(game_folder_))) work(reader.value());
      });
    }
    work(archive);
  }

  // The first failure, once every worker has ended.
  const std::optional<EntryFailure>& failure() const { return failure_; }
  const TouchedFolders& touched() const { return touched_; }
  void started() { send_progress(events_, 0, total_); }

 private:
  bool failed() {
    const std::lock_guard lock(mutex_);
    return failure_.has_value();
  }
  void fail(EntryFailure failure) {
    const std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
  }
  void touch(const std::filesystem::path& file) {
    const std::lock_guard lock(mutex_);
    touched_.add(file);
  }
  // Under the lock, so that the page sees the count rise in order.
  void entry_done() {
    const std::lock_guard lock(mutex_);
    send_progress(events_, ++done_, total_);
  }

  std::filesystem::path game_folder_;
  EventSink& events_;
  PauseFlag stop_;
  UnpackAhead* ahead_;
  std::size_t total_;
  std::mutex mutex_;
  std::size_t done_ = 0;
  TouchedFolders touched_;
  std::optional<EntryFailure> failure_;
};

}  // namespace

bool is_wow_exe_entry(const std::filesystem::path& relative) {
  return !relative.empty() && ascii_lower(relative.begin()->string()) == "wow.exe";
}

Status verify_client_archive(const std::filesystem::path& game_folder, const std::string& expected,
                             const std::optional<std::string>& known_digest) {
  const auto archive = client_archive_path(game_folder);
  std::string digest;
  if (known_digest) {
    digest = *known_digest;
  } else {
    auto computed = sha256_file_hex(archive);
    if (!computed) return std::move(computed).take_error();
    digest = std::move(computed).value();
  }
  // Only ASCII letters can equal a hexadecimal digest, so ASCII lower-casing decides alike.
  if (ascii_lower(expected) == digest) return {};
  discard_download(archive);
  return make_error("Client zip SHA256 mismatch: expected " + expected + " got " + digest, ErrorKind::Damaged);
}

Status extract_client_archive(const std::filesystem::path& game_folder, EventSink& events, const PauseFlag& stop,
                              UnpackAhead* ahead) {
  auto archive = zip::Archive::open(client_archive_path(game_folder));
  if (!archive) {
    Error error = std::move(archive).take_error();
    // The archive file itself could not be read.
    if (!is_archive_fault(error)) return about_path(client_archive_path(game_folder), std::move(error));
    return explain({fault_of_reader_error(error), error.message}, "", game_folder);
  }
  // Judged before the first entry is written: an archive refused here leaves the game folder as it was.
  if (auto names = check_entry_names(*archive); !names) return explain({Fault::UnsafeNames, names.error()}, "", game_folder);
  UnpackRun run(game_folder, events, stop, ahead, archive->size());
  run.started();
  const UnpackOrder order = unpack_order(*archive);
  run.unpack(archive.value(), order.first, kUnpackWorkers);
  if (!run.failure()) run.unpack(archive.value(), order.last, 1);
  if (const auto& failed = run.failure()) return explain(failed->failure, failed->entry_name, game_folder);
  if (auto flushed = run.touched().flush(); !flushed) {
    return explain({Fault::Disk, flushed.error(), flushed.error_kind()}, "", game_folder);
  }
  return {};
}

}  // namespace frostmarch
