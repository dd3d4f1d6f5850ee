#pragma once
// The launcher's own files in the game folder, which nothing from the CDN may overwrite: a client
// archive entry naming one is skipped, a patch aimed at one is refused, and a repair neither checks
// nor writes them (so a config.json the player fixed keeps the fix).
//   - its programs: wow-frostmarch-launcher(.exe), frostmarch-cli(.exe), and the self-update's
//     wow-frostmarch-launcher-new.exe, launcher-update.bat and launcher-update-failed.txt;
//   - config.json and manifest.json;
//   - Cache/WL and everything in it (the download, its marker, the repair's copy, the writer
//     lock, the remembered digests of patch files); the rest of Cache (WDB and the like) is the
//     game's own cache;
//   - the names files are received under before they take their place, anywhere: *.part,
//     *.part.resume, *.segments, *.frostmarch-unpacking and *.tmp-*.
#include <filesystem>

namespace frostmarch {

// `relative` is a path below the game folder as an archive entry or a patch destination names
// it. Letter case is ignored, as Windows would.
bool is_launcher_file(const std::filesystem::path& relative);

}  // namespace frostmarch
