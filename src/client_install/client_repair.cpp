/*
 * Checks an installed client against the archive on the CDN and replaces the files found damaged.
 * The command half reserves the worker slot, loads the configuration and descriptor, and hands a
 * self-contained job to the worker. The worker opens a sparse local copy of the archive, lets the
 * check list the damaged entries, then fetches and writes them one by one. The copy outlives a
 * pause or most failures so that the next run can reuse its bytes; success removes it, and so does
 * an entry that cannot be read from it.
 */
#include "client_install/client_repair.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include "archive/zip_archive.hpp"
#include "client_install/client_manifest.hpp"
#include "client_install/entry_file.hpp"
#include "client_install/remote_archive_copy.hpp"
#include "config/launcher_preferences.hpp"
#include "commands/names.hpp"
#include "config/game_folder.hpp"
#include "net/transfer.hpp"
#include "core/system_failure.hpp"

namespace frostmarch {
namespace {

constexpr const char* kNotInstalled =
    "There is no installed client to verify yet. Download the client (or finish its installation) first.";
constexpr const char* kAlreadyRunning = "The client is being downloaded or repaired already. Wait for it to finish.";

// Sent while installed files are compared, before the number of damaged bytes is known, so it
// carries entry counts but no byte counts.
void send_checking(EventSink& events, std::size_t checked, std::size_t total) {
  (void)emit_event(events, names::event::kClientRepairProgress,
                   {{"phase", "checking"}, {"currentEntry", checked}, {"totalEntries", total}, {"fileName", ""}});
}

// The page shows the repair's bytes as it shows a download's: bar, sizes, speed and time left.
struct RepairBytes {
  std::uint64_t done = 0;
  std::uint64_t total = 0;  // the damaged entries' bytes in the archive: what the repair fetches at most
};

void send_repairing(EventSink& events, std::size_t current, std::size_t total, const std::string& file_name,
                    RepairBytes bytes) {
  (void)emit_event(events, names::event::kClientRepairProgress,
                   {{"phase", "repairing"},
                    {"currentEntry", current},
                    {"totalEntries", total},
                    {"fileName", file_name},
                    {"bytesDownloaded", bytes.done},
                    {"totalBytes", bytes.total}});
}

std::uint64_t extent_size(const zip::EntryExtent& extent) {
  // The extent's numbers are unsigned: without the comparison, an end below the begin would wrap
  // to a huge size and spoil the total. An extent from 1000 to 1450 counts as 450, an inverted one
  // as 0.
  return extent.end > extent.begin ? extent.end - extent.begin : 0;
}

// Paths compared as Windows would: one separator, letter case ignored.
std::string comparable(const std::filesystem::path& path) {
  // "Data/./Patch.MPQ" becomes "data/patch.mpq". Only the letters A to Z are folded, so names
  // differing in the case of other letters stay different.
  std::string text = path.lexically_normal().generic_string();
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Collects the patched files once, so that each later test is a set lookup instead of another call
// to the callback. Both sides go through comparable(), without which a difference in case would
// make a patched file look like a damaged one. With no callback the set is empty and no file
// counts as patched.
IsPatchedFile patched_file_test(const ClientRepairJob& job) {
  std::set<std::string> patched;
  if (job.patched_files) {
    for (const auto& file : job.patched_files(job.config, job.game_folder)) patched.insert(comparable(file));
  }
  return [patched = std::move(patched)](const std::filesystem::path& file) { return patched.contains(comparable(file)); };
}

// Fetches one damaged entry into the archive copy and puts it in place, checked against its CRC-32.
// Bytes that do not read as the entry are dropped with the whole copy, so a new try fetches afresh.
Status repair_entry(const ClientRepairJob& job, RemoteArchiveCopy& copy, zip::Archive& archive, std::size_t index,
                    std::vector<char>& buffer, const RemoteArchiveCopy::ReceivedBytes& on_received) {
  const zip::Entry& entry = archive.entry(index);
  // A pause or network failure returns here with the copy still on disk, so the next run can go on
  // from the bytes it holds.
  if (auto fetched = copy.fetch(archive.extent(index), job.state->pause_flag, on_received); !fetched) return fetched;
  auto reader = archive.open_entry(index);
  if (!reader) {
    RemoteArchiveCopy::discard(copy.path());
    return make_error(reader.error() + " (repairing " + entry.name +
                          "). The client archive on the CDN cannot be read; please tell the server's staff.",
                      ErrorKind::ServerFault);
  }
  // The entry may belong to a folder that is gone, so the parents are made first. An error there
  // is ignored because creating the file then fails and reports the cause.
  const auto target = installed_file_of(entry, job.game_folder);
  std::error_code ignored;
  std::filesystem::create_directories(target->parent_path(), ignored);
  if (auto failure = write_entry_file(reader.value(), *target, buffer, job.state->pause_flag)) {
    // The cause decides what becomes of the copy. A stop, an unusable name or a disk failure says
    // nothing against the fetched bytes, so they are kept; bad bytes must go, or the next run
    // would find them recorded as held and fail on them again.
    if (failure->cause == EntryFileFailure::Cause::Stopped) return paused_by_user();
    if (failure->cause == EntryFileFailure::Cause::DamagedArchive) {
      RemoteArchiveCopy::discard(copy.path());
      return make_error(failure->text + " (repairing " + entry.name +
                            "). The bytes received do not match the client archive; try the repair again.",
                        ErrorKind::Damaged);
    }
    if (failure->cause == EntryFileFailure::Cause::Name) {
      return make_error(failure->text + " (repairing " + entry.name + "). " + kUnusableNameAdvice, ErrorKind::ServerFault);
    }
    // The failure's own kind is passed on, so a full disk or a refused write stays recognisable to
    // the caller and gets matching advice.
    return make_error(failure->text + " (repairing " + entry.name + "). " + disk_failure_step(failure->kind, "the repair") +
                          ".",
                      failure->kind);
  }
  return {};
}

// Works in a fixed order: open the copy's directory, check the installed files, ask for the patch
// files due, then repair. The first entry that fails ends the run with its error, and no report is
// returned; files already put in place stay.
Result<RepairReport> repair_from(const ClientRepairJob& job, RemoteArchiveCopy& copy) {
  auto archive = zip::Archive::open(copy.path());
  if (!archive) {
    return make_error(archive.error() + " (reading the client archive's directory from the CDN). The client archive "
                                        "on the CDN cannot be read; please tell the server's staff.",
                      ErrorKind::ServerFault);
  }
  auto check = check_installed_client(
      *archive, job.game_folder, patched_file_test(job),
      [&job](std::size_t done, std::size_t total) { send_checking(*job.events, done, total); },
      job.state->pause_flag);
  if (!check) return std::move(check).take_error();

  RepairReport report;
  report.checked_files = check->checked_files;
  // Patched files are reported as found but not repaired, since the archive's version would undo
  // the patch.
  report.patched = check->patched;
  // Patch files come from the patch list, not the archive: the patches feature checks them.
  if (job.recheck_patches) report.patch_files_due = job.recheck_patches(job.config, job.game_folder);
  // One buffer serves all the entries in turn, which spares an allocation for each file.
  std::vector<char> buffer(kEntryCopyBufferBytes);
  const std::size_t count = check->damaged.size();
  RepairBytes bytes;
  // The total must be complete before the first repairing event, or the page's bar would jump back
  // as entries were added.
  for (const std::size_t index : check->damaged) bytes.total += extent_size(archive->extent(index));
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t index = check->damaged[k];
    const std::string& name = archive->entry(index).name;
    const std::uint64_t entry_bytes = extent_size(archive->extent(index));
    // Progress within an entry is counted from this base. With entries of 300 and 500 bytes the
    // total is 800 and the second starts at 300.
    const std::uint64_t before = bytes.done;
    send_repairing(*job.events, k, count, name, bytes);
    // Bytes a paused repair already holds are skipped: the count may end below the entry's size.
    std::uint64_t received = 0;
    const auto on_received = [&](std::uint64_t more) {
      received += more;
      // The cap keeps one entry's bytes from running into the share of the next, should more
      // arrive than its extent holds.
      bytes.done = before + std::min(received, entry_bytes);
      send_repairing(*job.events, k, count, name, bytes);
    };
    if (auto repaired = repair_entry(job, copy, archive.value(), index, buffer, on_received); !repaired) {
      return std::move(repaired).take_error();
    }
    // Counts the entry in full even when part of it was already held. If 200 of the second entry's
    // 500 bytes were held, the callbacks reach 600 and this line lifts the count to 800.
    bytes.done = before + entry_bytes;
    report.repaired.push_back(name);
  }
  // Earlier events count entries from 0, so this one is needed to reach the end: two damaged
  // entries give 0, 1 and then 2 of 2. With nothing damaged it is the sole repairing event, 0 of
  // 0.
  send_repairing(*job.events, count, count, {}, bytes);
  return report;
}

}  // namespace

// Empty lists are written as empty arrays, so the page finds the same four keys after each
// successful repair.
nlohmann::json RepairReport::to_json() const {
  return {{"checkedFiles", checked_files},
          {"repairedFiles", repaired},
          {"patchedFiles", patched},
          {"patchFilesDue", patch_files_due}};
}

// Creates the download folder first because the sparse copy lives in it, then starts the copy and
// repairs from it.
Result<RepairReport> run_client_repair(const ClientRepairJob& job) {
  std::error_code error;
  std::filesystem::create_directories(client_download_folder(job.game_folder), error);
  if (error) return about_path(client_download_folder(job.game_folder), system_failure(error));
  // The archive's needed parts; kept after a pause or a failure for the next run, gone after success.
  const auto copy_path = client_download_folder(job.game_folder) / "client-repair.zip";
  auto copy = RemoteArchiveCopy::start(join_cdn_url(job.config.cdnBaseUrl, job.archive_key), copy_path);
  if (!copy) return std::move(copy).take_error();
  auto report = repair_from(job, copy.value());
  // Removed on success alone: after an error the copy and its record are what lets the next run
  // resume.
  if (report) RemoteArchiveCopy::discard(copy_path);
  return report;
}

Result<CommandReply> start_client_repair(const CommandContext& context, PatchedFiles patched_files,
                                         RecheckPatches recheck_patches) {
  auto game_folder = locate_game_folder(context.platform);
  if (!game_folder) return std::move(game_folder).take_error();
  if (!is_wow_installed(*game_folder)) return make_error(kNotInstalled);

  // The repair and a download would write the same files: one of them at a time.
  auto slot = context.workers.reserve(JobKind::ClientDownload, kAlreadyRunning, *game_folder);
  if (!slot) return std::move(slot).take_error();
  // Cleared only once the slot is ours. Clearing it earlier would cancel a pause just requested of
  // the job that holds the slot.
  context.state->pause_flag->store(false);
  LauncherConfig config = load_launcher_config(context.platform);
  (void)follow_launcher_preferences(context.platform);
  // The full client's descriptor is used here whatever the marker in the game folder says.
  auto manifest = fetch_client_manifest(config, DownloadKind::Full);
  if (!manifest) return std::move(manifest).take_error();
  ClientRepairJob job{std::move(config), *game_folder, archive_key_of(*manifest), context.events, context.state,
                      std::move(patched_files), std::move(recheck_patches)};
  // The job is moved into the closure, with its own configuration and shared pointers, because it
  // runs after this function's locals are gone.
  return CommandReply::then_start(std::move(slot).value(), [job = std::move(job)](const JobContext&) -> JobOutcome {
    auto report = run_client_repair(job);
    if (!report) return std::move(report).take_error();
    return report->to_json();
  });
}

}  // namespace frostmarch
