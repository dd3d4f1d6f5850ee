/*
 * Prepares the game folder and starts the client without waiting for it. launch_wow finds the
 * folder and the program, takes the writer lock, writes the game's files and then starts the
 * program, going on only while each step succeeds. Where the platform does not run Windows
 * programs itself, such a program is started through wine from PATH.
 */
#include "game/launch.hpp"

#include <fstream>

#include "commands/folder_writer.hpp"
#include "config/game_folder.hpp"
#include "game/config_wtf.hpp"
#include "game/realmlist.hpp"

namespace frostmarch {

namespace {

bool is_windows_program(const std::filesystem::path& program) {
  std::ifstream in(program, std::ios::binary);
  char magic[2] = {};
  // A file that cannot be opened or is shorter than two bytes counts as no Windows program.
  return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

// The first executable file named `name` in the folders of PATH.
std::optional<std::filesystem::path> find_on_path(const Platform& platform, std::string_view name) {
  std::string path = platform.environment("PATH").value_or("");
  std::size_t start = 0;
  // With "/usr/bin::/bin" the pieces start at 0, 9 and 10; the empty one is skipped, and start =
  // 15 then passes the size of 14, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    auto candidate = std::filesystem::path(folder) / name;
    std::error_code error;
    auto status = std::filesystem::status(candidate, error);
    using std::filesystem::perms;
    // status() follows links, so a link to an executable file counts as well.
    if (!error && std::filesystem::is_regular_file(status) &&
        (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

Status start_game_program(Platform& platform, const std::filesystem::path& program,
                          const std::filesystem::path& working_dir) {
  if (!platform.runs_windows_programs() && is_windows_program(program)) {
    auto wine = find_on_path(platform, "wine");
    if (!wine) {
      return make_error("Wine is needed to start the game on this system, but no wine program was found on PATH.");
    }
    return platform.spawn_detached(*wine, {program.string()}, working_dir);
  }
  return platform.spawn_detached(program, {}, working_dir);
}

Status prepare_game_client(const Platform& platform, const std::filesystem::path& game_folder) {
  // A refused address ends the preparation before Config.wtf is looked at.
  if (auto written = write_realmlist(platform, game_folder); !written) return written;
  return ensure_default_config_wtf(platform, game_folder);
}

Status launch_wow(Platform& platform) {
  auto folder = locate_game_folder(platform);
  if (!folder) return std::move(folder).take_error();
  auto wow = find_wow_exe(*folder);
  if (!wow) return make_error("Wow.exe not found in game directory.");
  // The realm list and Config.wtf are written, and the game must not start on files being replaced.
  auto writer = take_game_folder(*folder, kGameBeingUpdated);
  // writer stays in scope until the return, so both the preparation and the start happen while it
  // is held.
  if (!writer) return std::move(writer).take_error();
  if (auto prepared = prepare_game_client(platform, *folder); !prepared) return prepared;
  return start_game_program(platform, *wow, *folder);
}

}  // namespace frostmarch
