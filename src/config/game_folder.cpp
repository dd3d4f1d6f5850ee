/*
 * Takes the directory of the launcher's executable as the game folder, and answers from its
 * entries whether the game is there and whether a client install is unfinished. Nothing is cached,
 * so an answer holds only for the moment of the call.
 */
#include "config/game_folder.hpp"

#include <algorithm>

#include "core/files.hpp"

namespace frostmarch {

namespace {

constexpr std::string_view kWowExe = "Wow.exe";

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

Result<std::filesystem::path> locate_game_folder(const Platform& platform) {
  auto executable = platform.executable_path();
  if (!executable) return executable;
  // A root path is its own parent, so it is refused like a path without a parent.
  if (!executable->has_parent_path() || executable->parent_path() == *executable) {
    return make_error("no parent dir");
  }
  return executable->parent_path();
}

std::optional<std::filesystem::path> find_wow_exe(const std::filesystem::path& game_folder) {
  auto exact = game_folder / kWowExe;
  if (metadata_readable(exact)) return exact;
  // A case-sensitive file system: look for the name among the folder's entries. Of several
  // spellings the first in byte order wins, so the answer does not depend on listing order.
  std::error_code error;
  std::optional<std::filesystem::path> found;
  // The error_code overloads keep an unreadable folder from throwing; the scan ends and what was
  // found so far is the answer.
  for (std::filesystem::directory_iterator it(game_folder, error), end; !error && it != end; it.increment(error)) {
    auto name = it->path().filename().string();
    if (!equals_ignoring_ascii_case(name, kWowExe) || !metadata_readable(it->path())) continue;
    // Capitals sort before small letters, so WOW.EXE wins over wow.exe.
    if (!found || name < found->filename().string()) found = it->path();
  }
  return found;
}

bool client_install_unfinished(const std::filesystem::path& game_folder) {
  std::error_code error;
  const auto type = std::filesystem::symlink_status(client_marker_path(game_folder), error).type();
  // symlink_status does not follow links, so a dangling link still counts as a marker. A failed
  // query gives none, which counts as no marker.
  return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

bool is_wow_installed(const std::filesystem::path& game_folder) {
  return find_wow_exe(game_folder).has_value();
}

}  // namespace frostmarch
