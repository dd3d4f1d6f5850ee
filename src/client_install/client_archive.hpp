#pragma once
// The downloaded client archive: its digest check and its unpacking into the game folder.
#include <filesystem>
#include <optional>
#include <string>

#include "commands/app_state.hpp"
#include "commands/event_sink.hpp"
#include "core/result.hpp"

namespace frostmarch {

class UnpackAhead;

// Compares the archive's SHA-256 with the expected digest (either case). `known_digest` is the
// digest computed while the archive was downloaded; without it the file is read again. On a
// mismatch the archive is deleted and the text names both digests.
Status verify_client_archive(const std::filesystem::path& game_folder, const std::string& expected,
                             const std::optional<std::string>& known_digest = std::nullopt);

// Unpacks every entry, two at a time in central-directory order, Wow.exe last once all others are
// in place, sending "client-extract-progress" before the first entry and after each one. Each file is written under a temporary name and
// renamed into place when complete, so a file under its real name is never half-written. Entries
// whose names leave the game folder are skipped; an archive naming a file that would not be the
// same on every system (archive/entry_names_check.hpp) is refused before anything is written, the
// text naming the entry. A failure says what to do next; when the archive's
// bytes are damaged, the archive is removed so that the next download fetches it again.
// `stop` (optional) is looked at between entries and between the chunks of an entry: once it is
// set, unpacking ends with an ErrorKind::Paused error, leaving the archive, its marker and the
// files unpacked so far for the next download to finish from. Files `ahead` wrote while the archive
// arrived are renamed into place where their entries are described alike (client_install/unpack_ahead.hpp).
Status extract_client_archive(const std::filesystem::path& game_folder, EventSink& events,
                              const PauseFlag& stop = nullptr, UnpackAhead* ahead = nullptr);

// Whether an entry's path names the game's program, which is unpacked after every other entry.
bool is_wow_exe_entry(const std::filesystem::path& relative);

}  // namespace frostmarch
