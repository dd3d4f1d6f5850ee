#pragma once
// Room on the game folder's drive for the client: the rest of the archive to download, and the
// files unpacked from it beside the archive, which stays until unpacking has finished.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// Bytes the installation still has to write: the archive's missing bytes plus the unpacked files,
// counted as large as the archive (entries are stored or compressed, never smaller unpacked).
std::uint64_t bytes_needed_for_install(std::uint64_t archive_size, std::uint64_t archive_bytes_on_disk);

// Refuses, with the sizes and what to do, when the drive has less free space than the
// installation needs. An unknown archive size or free space is no reason to refuse.
Status check_space_for_install(const Platform& platform, const std::filesystem::path& game_folder,
                               std::optional<std::uint64_t> archive_size, std::uint64_t archive_bytes_on_disk);

// What the page shows before the download starts: { archive_bytes, needed_bytes, free_bytes },
// each null when unknown. Fetches the full client's descriptor. Fails, naming the game folder, when
// the launcher may not write there (a read-only drive, a folder of another user).
Result<nlohmann::json> install_space_report(const Platform& platform);

}  // namespace frostmarch
