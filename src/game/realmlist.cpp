#include "game/realmlist.hpp"

#include "config/launcher_config.hpp"
#include "game/game_file_value.hpp"
#include "platform/file_replace.hpp"

namespace frostmarch {

std::string realmlist_file_content(std::string_view address) {
  return "set realmlist " + std::string(address) + "\r\n";
}

Status write_realmlist(const Platform& platform, const std::filesystem::path& game_folder) {
  const std::string address = load_launcher_config(platform).realmlist;
  if (auto checked = check_realmlist_value(address); !checked) return checked;
  const std::string content = realmlist_file_content(address);
  const std::filesystem::path data = game_folder / "Data";
  for (const auto& folder : {data, data / "enUS", data / "enGB"}) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // Through a temporary file and a rename, so a full disk leaves the old file rather than an empty
    // one. The client reads these files only at its start; a target that cannot be written is skipped.
    (void)replace_file(folder / "realmlist.wtf", content);
  }
  return {};
}

}  // namespace frostmarch
