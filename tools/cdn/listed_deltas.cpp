/*
 * Reads one JSON object twice: first with the launcher's reader, then again for the deltas under
 * each file. That order matters, since the second pass dereferences the releases and files without
 * testing them. The deltas end up in one flat list, and the first malformed one fails the whole
 * read.
 */
#include "listed_deltas.hpp"

#include <algorithm>
#include <cctype>

namespace frostmarch::operator_tool {

namespace {

bool is_lower_hex_digest(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Result<ListedDelta> read_delta(const json::Object& object, const std::string& file) {
  const std::string where = "a delta of \"" + file + "\": ";
  auto from_sha256 = object.required_string("from_sha256");
  if (!from_sha256) return make_error(where + from_sha256.error());
  auto name = object.required_string("name");
  if (!name) return make_error(where + name.error());
  auto size = object.optional_u64("size");
  if (!size) return make_error(where + size.error());
  // The outer result fails on a malformed `size`, while an absent one gives an empty optional, so
  // both levels are tested before the double dereference below.
  if (!*size) return make_error(where + "missing field `size`");
  auto sha256 = object.required_string("sha256");
  if (!sha256) return make_error(where + sha256.error());
  // Both digests are checked before anything is moved out, so the message can still quote the bad
  // one.
  for (const auto* digest : {&*from_sha256, &*sha256})
    if (!is_lower_hex_digest(*digest)) return make_error(where + "\"" + *digest + "\" is not 64 lower-case hexadecimal digits");
  return ListedDelta{std::move(from_sha256).value(), std::move(name).value(), **size, std::move(sha256).value()};
}

}  // namespace

Result<PatchListWithDeltas> PatchListWithDeltas::read(const json::Object& object) {
  auto list = RemoteVersion::read(object);
  if (!list) return std::move(list).take_error();
  PatchListWithDeltas read{std::move(list).value(), {}};
  // The launcher's reader accepted the list, so its releases and files are there as it read them.
  const auto releases = object.required_object_array("versions");
  for (const auto& release : *releases) {
    const auto files = release.optional_object_array("files");
    for (const auto& file : *files) {
      const std::string name = *file.required_string("name");
      auto deltas = file.optional_object_array("deltas");
      // Unlike `versions` and `files`, this array is not taken as already accepted by the
      // launcher's reader, so its result is tested.
      if (!deltas) return make_error("\"" + name + "\": " + deltas.error());
      for (const auto& delta_object : *deltas) {
        // The file name serves the error text only; a ListedDelta does not record which file it
        // was listed under.
        auto delta = read_delta(delta_object, name);
        if (!delta) return std::move(delta).take_error();
        read.deltas.push_back(std::move(delta).value());
      }
    }
  }
  return read;
}

}  // namespace frostmarch::operator_tool
