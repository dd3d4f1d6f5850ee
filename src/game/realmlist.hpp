#pragma once
// The client's realm list files: one line "set realmlist ADDRESS" + CR LF, in Data, Data/enUS and
// Data/enGB, written on every game start and after a client installation.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

std::string realmlist_file_content(std::string_view address);

// Writes all three files from the current launcher configuration. Write failures are dropped: a
// target that cannot be written is skipped and the others are still written. An address the files
// cannot hold (check_realmlist_value) fails before anything is written.
Status write_realmlist(const Platform& platform, const std::filesystem::path& game_folder);

}  // namespace frostmarch
