#pragma once
// The one rule for the names the CDN gives files in the game folder (client archive entries, patch
// destinations), the same on every system: a name is accepted only when Windows and Linux both
// keep it as written, as one ordinary file. The launcher and the operator tool both ask it, so an
// archive or patch list the tool publishes is one every launcher installs.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.hpp"

namespace frostmarch {

// The longest name one component may have, in bytes of UTF-8. Linux file systems hold 255 bytes,
// NTFS 255 UTF-16 units (never more units than UTF-8 bytes), and the launcher first receives a
// file under its name plus a suffix of up to 21 bytes (".frostmarch-unpacking"); 200 leaves room.
inline constexpr std::size_t kMaxNameBytes = 200;

// Checks each component of `relative` ('/' and '\' both separate; empty, "." and ".." components
// are left to the rules of where a path leads: entry_relative_path, is_inside_game_folder). The
// error's text says which component is refused and why, without naming the whole path:
//   - a device name of Windows: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 (also with
//     the superscripts 1, 2, 3), in any case, alone or before an extension ("aux.txt", "nul .x");
//   - ':' anywhere (a drive such as "C:", or an alternate data stream, on Windows);
//   - a control character (U+0000 to U+001F, U+007F) or one of  < > " | ? *  (so no "\\?\" or
//     "\\.\" prefix either; a UNC prefix "\\server" is only separators and is left to the caller);
//   - a trailing dot or blank, which Windows drops ("Data." would be "Data");
//   - more than kMaxNameBytes bytes.
Status check_portable_path(std::string_view relative);

// Names that differ only in letter case ("Data/a.MPQ", "data/A.mpq"): one file on Windows, two
// elsewhere. Separators and "." components are spelling, not case: "Data\\a.MPQ" and "./Data//a.MPQ"
// name the same file as "Data/a.MPQ" on every system and are no twins of it, nor is the same name
// given again. Letter case is folded for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic, the
// scripts of the game's own locales.
class CaseTwins {
 public:
  // The name given earlier that `relative` differs from only in letter case, or nullopt; the first
  // spelling of each file is remembered.
  std::optional<std::string> add(std::string_view relative);

 private:
  struct FirstName {
    std::string given;     // as first given
    std::string spelling;  // its components joined by '/'
  };
  std::unordered_map<std::string, FirstName> seen_;  // by the folded spelling
};

}  // namespace frostmarch
