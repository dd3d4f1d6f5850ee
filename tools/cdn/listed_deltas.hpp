#pragma once
// version.json as the check reads it: the launcher's own reading of the list, and the deltas its
// file entries list (release_deltas.hpp), read strictly: every member present and well formed.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "patches/remote_version.hpp"

namespace frostmarch::operator_tool {

struct ListedDelta {
  std::string from_sha256;
  std::string name;  // object key
  std::uint64_t size = 0;
  std::string sha256;
};

struct PatchListWithDeltas {
  RemoteVersion list;
  std::vector<ListedDelta> deltas;  // of every file of every release, in list order
  static Result<PatchListWithDeltas> read(const json::Object& object);
};

}  // namespace frostmarch::operator_tool
