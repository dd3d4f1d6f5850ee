#pragma once
// Deltas as the operator tool publishes them: one zstd frame in patch-from mode, the previous
// content as the reference, long-distance matching on, the new size pledged, a content checksum.
#include <string>
#include <string_view>

namespace frostmarch::testing {

// The delta that makes `now` from `before`.
std::string make_zstd_delta(std::string_view before, std::string_view now);

}  // namespace frostmarch::testing
