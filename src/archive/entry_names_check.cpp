/*
 * Checks an archive's entry names one by one and returns the first that is not portable or that
 * collides with an earlier file.
 */
#include "archive/entry_names_check.hpp"

#include "archive/entry_path.hpp"
#include "core/portable_path.hpp"

namespace frostmarch {

Status check_entry_names(const zip::Archive& archive) {
  CaseTwins twins;
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const zip::Entry& entry = archive.entry(i);
    // Names that yield no relative path are passed over and cannot fail the archive.
    if (!entry_relative_path(entry.name)) continue;
    const std::string named = "the entry \"" + entry.name + "\"";
    if (auto portable = check_portable_path(entry.name); !portable) return make_error(named + ": " + portable.error());
    // Folders must be portable too, but are not recorded as twins, so "Data/" beside "data/" is
    // accepted.
    if (entry.is_folder()) continue;
    if (auto earlier = twins.add(entry.name)) {
      return make_error(named + " names the same file as the entry \"" + *earlier +
                        "\" on Windows, where letter case does not tell files apart");
    }
  }
  return {};
}

}  // namespace frostmarch
