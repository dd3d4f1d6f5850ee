/*
 * Unpacks one archive entry to a temporary file beside its target, then renames it into place. The
 * two halves can be called apart, in that order and with the same target, since the temporary name
 * is derived from the target alone. Both halves remove the temporary file when they fail.
 */
#include "client_install/entry_file.hpp"

#include <cstdint>
#include <system_error>

#include "core/system_failure.hpp"
#include "platform/binary_file.hpp"

namespace frostmarch {
namespace {

// How much of an entry is written before its bytes are sent on to the disk, while the rest is unpacked.
constexpr std::uint64_t kFlushStepBytes = 8 * 1024 * 1024;

}  // namespace

std::filesystem::path unpacking_name(const std::filesystem::path& target) {
  // "a.mpq" gets "a.mpq.frostmarch-unpacking" in the same folder.
  return target.parent_path() / (target.filename().string() + ".frostmarch-unpacking");
}

std::optional<EntryFileFailure> write_entry_ahead(zip::EntryReader& reader, const std::filesystem::path& target,
                                                 std::vector<char>& buffer, const PauseFlag& stop) {
  using Cause = EntryFileFailure::Cause;
  const auto temporary = unpacking_name(target);
  auto file = OutputFile::create(temporary);
  // The file is closed before it is removed because Windows refuses to delete a file that is open
  // without delete sharing. When creation failed there is nothing to close.
  auto fail = [&](Cause cause, const Error& error) {
    if (file) (void)file->close();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return EntryFileFailure{cause, error.message, error.kind};
  };
  if (!file) return fail(file_name_refused(temporary) ? Cause::Name : Cause::Disk, std::move(file).take_error());
  std::uint64_t unflushed = 0;
  for (;;) {
    // Relaxed order is enough: the flag is only a signal and no other data is read on the strength
    // of it.
    if (stop && stop->load(std::memory_order_relaxed)) return fail(Cause::Stopped, paused_by_user());
    auto n = reader.read(buffer);
    if (!n) return fail(Cause::DamagedArchive, std::move(n).take_error());
    if (*n == 0) break;
    if (auto written = file->write(std::span(buffer.data(), *n)); !written) {
      return fail(Cause::Disk, std::move(written).take_error());
    }
    // Starting the flush in steps spreads the disk work, leaving less for the final flush. With a
    // full 1 MiB buffer a step comes after every eighth chunk.
    if ((unflushed += *n) >= kFlushStepBytes) {
      file->start_flush();
      unflushed = 0;
    }
  }
  // Flush and close can both report a late write failure, so both are checked before the file may
  // be renamed over a good target.
  if (auto flushed = file->flush(); !flushed) return fail(Cause::Disk, std::move(flushed).take_error());
  if (auto closed = file->close(); !closed) return fail(Cause::Disk, std::move(closed).take_error());
  return std::nullopt;
}

std::optional<EntryFileFailure> place_entry_written_ahead(const std::filesystem::path& target) {
  const auto temporary = unpacking_name(target);
  std::error_code error;
  // The rename replaces an existing target, so no separate removal is needed that would leave a
  // moment without the file.
  std::filesystem::rename(temporary, target, error);
  if (!error) return std::nullopt;
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  const Error failure = system_failure(error);
  return EntryFileFailure{EntryFileFailure::Cause::Disk, failure.message, failure.kind};
}

std::optional<EntryFileFailure> write_entry_file(zip::EntryReader& reader, const std::filesystem::path& target,
                                                 std::vector<char>& buffer, const PauseFlag& stop) {
  if (auto failure = write_entry_ahead(reader, target, buffer, stop)) return failure;
  return place_entry_written_ahead(target);
}

std::string disk_failure_step(ErrorKind kind, std::string_view work) {
  // The sentence is returned without its full stop, which the caller adds: "the repair" gives
  // "Start the repair again" in the default case.
  const std::string again = " " + std::string(work) + " again";
  switch (kind) {
    case ErrorKind::DiskFull:
      return "Free some disk space on the game folder's drive, then start" + again;
    case ErrorKind::NoPermission:
      return "Give your user write access to the game folder, then start" + again;
    default:
      return "Start" + again;
  }
}

}  // namespace frostmarch
