#pragma once
// Rebuilds a patch file from a delta: one zstd frame made with the file's previous content as its
// reference (zstd's patch-from mode). The reference is mapped, never read into memory, and the new
// file is decoded straight into its own mapped bytes, so that what the rebuild holds in memory
// stays small whatever the size of the file; the decoder's window is the new file itself.
#include <cstdint>
#include <filesystem>
#include <string>

#include "commands/app_state.hpp"
#include "core/result.hpp"

namespace frostmarch {

// Writes the content `delta` makes of `reference` into `output` (created, or truncated), which must
// come out at `size` bytes, and returns its SHA-256 as 64 lower-case hexadecimal digits, taken
// while it was written. A frame that states another size, is not one whole frame, or does not
// decode against the reference fails as Damaged; `output` is then left for the caller to remove.
// A set `stop` ends the rebuild as a pause. The bytes are not yet flushed to the disk.
Result<std::string> rebuild_from_delta(const std::filesystem::path& reference, const std::filesystem::path& delta,
                                       const std::filesystem::path& output, std::uint64_t size,
                                       const PauseFlag& stop = nullptr);

}  // namespace frostmarch
