#pragma once
// Paths as the file system follows them: symbolic links, and on Windows junctions too (which the
// C++ library there does not see as links at all).
#include <filesystem>
#include <optional>

#include "core/result.hpp"

namespace frostmarch {

// Where the link at `path` leads (possibly relative to the link's folder), or nullopt when `path`
// is not a link. An error when it is one that cannot be read.
Result<std::optional<std::filesystem::path>> link_destination(const std::filesystem::path& path);

// True when `path` itself is a link (a symbolic link, or on Windows any reparse point, a junction
// among them), whether or not what it leads to is there.
bool is_link(const std::filesystem::path& path);

// Removes the link at `path` itself; what it leads to is never touched. (The C++ library on Windows
// takes a link to a folder for the folder, and Wine refuses to remove one as a folder.)
Status remove_link(const std::filesystem::path& path);

// The absolute path with every link on its way replaced by where it leads, component by
// component, the missing part (even behind a dangling link) resolved as a create would follow
// it. An error for a link that cannot be read or a chain of more than 40 links.
Result<std::filesystem::path> resolve_links(const std::filesystem::path& path);

}  // namespace frostmarch
