#pragma once
// The names of a whole archive judged before any of its entries is written.
#include "archive/zip_archive.hpp"
#include "core/result.hpp"

namespace frostmarch {

// Refuses an archive whose entries would not be the same files on every system: an entry whose
// name is a plain relative path (entry_relative_path; others are skipped, not refused) but not a
// portable one (core/portable_path.hpp), or a file entry whose name differs from an earlier one's
// only in letter case (one file on Windows, two elsewhere). The text names the entry and why, as in
//   the entry "Data/com1.MPQ": "com1.MPQ" is a name Windows keeps for a device
// and leaves what to do to the caller.
Status check_entry_names(const zip::Archive& archive);

}  // namespace frostmarch
