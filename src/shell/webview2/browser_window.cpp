/*
 * Finds Microsoft Edge and opens the launcher's page in it as an app window, falling back to the
 * platform's own way of opening an address. The search tries the registry first, then the two
 * Program Files folders, and accepts a path only if a file is there. The app window needs both
 * Edge and a profile folder.
 */
#include "shell/webview2/browser_window.hpp"

#include <windows.h>
#include <shlobj.h>

#include "core/files.hpp"
#include "platform/win32_text.hpp"
#include "shell/webview2/launcher_folders.hpp"

namespace frostmarch {
namespace {

constexpr const wchar_t* kEdgeAppPathKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

// Reads the key's unnamed default value. The size is given in bytes, not characters; a value too
// long for the buffer fails the call and counts as not registered.
std::optional<std::filesystem::path> registered_edge(HKEY root) {
  wchar_t value[MAX_PATH * 2];
  DWORD size = sizeof value;
  if (RegGetValueW(root, kEdgeAppPathKey, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::filesystem::path(value);
}

// The error_code overload keeps an unreadable path from throwing; it gives false instead.
bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::optional<std::filesystem::path> find_edge() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    // An entry left behind by a removed Edge fails the file check, and the search goes on.
    if (auto edge = registered_edge(root); edge && is_file(*edge)) return edge;
  }
  for (REFKNOWNFOLDERID programs : {FOLDERID_ProgramFilesX86, FOLDERID_ProgramFilesX64}) {
    auto folder = known_folder(programs);
    if (!folder) continue;
    const auto edge = *folder / "Microsoft" / "Edge" / "Application" / "msedge.exe";
    if (is_file(edge)) return edge;
  }
  return std::nullopt;
}

std::vector<std::string> edge_app_arguments(const std::string& url, const std::filesystem::path& profile_folder) {
  return {"--app=" + url,
          "--user-data-dir=" + utf8_text(profile_folder),
          "--start-maximized",
          "--no-first-run",
          "--no-default-browser-check"};
}

Result<std::filesystem::path> browser_window_profile_folder(const std::string& app_id) {
  auto folder = launcher_data_folder(app_id);
  if (!folder) return folder;
  return *folder / "browser-window";
}

Status open_browser_window(Platform& platform, const std::string& url, const std::string& app_id) {
  const auto edge = find_edge();
  auto profile = browser_window_profile_folder(app_id);
  if (edge && profile) {
    std::error_code ignored;  // Edge makes the folder itself when this fails
    std::filesystem::create_directories(*profile, ignored);
    // When the start fails, control falls through to open_url below.
    if (platform.spawn_detached(*edge, edge_app_arguments(url, *profile), edge->parent_path())) return {};
  }
  return platform.open_url(url);
}

}  // namespace frostmarch
