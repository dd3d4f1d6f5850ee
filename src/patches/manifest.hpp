#pragma once
// The local record of the last completely installed patch release, manifest.json in the game folder.
#include <filesystem>
#include <map>
#include <string>

#include "core/result.hpp"

namespace frostmarch {

struct Manifest {
  std::string version;
  std::string last_update;                    // RFC 3339, UTC
  std::map<std::string, std::string> files;  // name -> "ok" for every file an installation fetched
};

// Never fails: a missing, unreadable or foreign file reads as the empty record.
Manifest load_manifest(const std::filesystem::path& game_folder);

// Replaces manifest.json whole; the operating system's text when it cannot be written.
Status save_manifest(const std::filesystem::path& game_folder, const Manifest& manifest);

// The exact bytes save_manifest writes.
std::string manifest_text(const Manifest& manifest);

}  // namespace frostmarch
