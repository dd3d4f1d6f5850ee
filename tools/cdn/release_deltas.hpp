#pragma once
// Deltas between releases: when a new release changes a file in place (the previous release put
// other content at the same place in the game folder), a delta object that rebuilds the new
// content from the previous one (delta_object.hpp) spares players who hold that content most of
// the download. It is listed on the file's entry, whose own size and sha256 stay the new file's:
//   "deltas": [{"from_sha256": <the previous content's>, "name": <object key>, "size", "sha256"}]
// Launchers that do not know the member fetch the whole file as before.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "cdn_folder.hpp"
#include "core/result.hpp"
#include "object_files.hpp"

namespace frostmarch::operator_tool {

// A delta is published only when it holds at most this share of the new file; a larger one spares
// players too little to be worth a second object on the CDN.
inline constexpr std::uint64_t kLargestDeltaPercentOfFile = 50;

// What became of the delta for one file.
struct DeltaOutcome {
  std::optional<nlohmann::ordered_json> listed;  // the member's element, when a delta was published
  std::string note;                               // for the report; empty when there was nothing to do
  bool warn = false;                              // the note is something the operator should look at
};

// The delta for the file just published at `key` (its object measured as `published`) from the
// content of `previous`, the previous release's entry for the same place. The previous object is
// used only when the CDN folder holds it with the size and SHA-256 its entry lists.
Result<DeltaOutcome> publish_delta(const CdnFolder& cdn, const nlohmann::ordered_json& previous, std::string_view key,
                                   const PublishedFile& published);

}  // namespace frostmarch::operator_tool
