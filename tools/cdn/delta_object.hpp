#pragma once
// Delta objects: the new content of a patch file as one zstd frame that rebuilds it from the
// content players already hold (zstd's patch-from mode). The frame references the previous
// content as a raw prefix, finds its long matches with long-distance matching, has a window that
// covers the larger of the two files, states the new file's size and carries a content checksum;
// launchers decode it with the previous content as their prefix and a window of at most 2^31.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/result.hpp"
#include "object_files.hpp"

namespace frostmarch::operator_tool {

// Deltas are made only between files of at most this size (the largest zstd window).
inline constexpr std::uint64_t kLargestDeltaFileBytes = std::uint64_t{1} << 31;

// Writes the delta that rebuilds `target` from `base` to dest (durably: flushed before it takes
// its name) when it holds at most `most_bytes`; when it would hold more, stops as soon as it is
// clear and writes nothing (nullopt). Both files are memory-mapped, neither is read into memory.
Result<std::optional<PublishedFile>> write_delta_object(const std::filesystem::path& base,
                                                        const std::filesystem::path& target,
                                                        const std::filesystem::path& dest, std::uint64_t most_bytes);

}  // namespace frostmarch::operator_tool
