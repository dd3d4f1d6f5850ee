#include "game/realmlist.hpp"

#include "config/launcher_config.hpp"
#include "platform/file_replace.hpp"

namespace frostmarch {

std::string realmlist_file_content(std::string_view address) {
  return "set realmlist " + std::string(address) + "\r\n";
}

void write_realmlist(const Platform& platform, const std::filesystem::path& game_folder) {
  std::string content = realmlist_file_content(load_launcher_config(platform).realmlist);
  const std::filesystem::path data = game_folder / "Data";
  for (const auto& folder : {data, data / "enUS", data / "enGB"}) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // Through a temporary file and a rename, so a full disk leaves the old file rather than an empty
    // one. The client reads these files only at its start; a target that cannot be written is skipped.
    (void)replace_file(folder / "realmlist.wtf", content);
  }
}

}  // namespace frostmarch
