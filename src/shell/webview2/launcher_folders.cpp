/*
 * Asks the shell for a known folder and builds the launcher's data folder beneath it, passing a
 * failed lookup on as an error.
 */
#include "shell/webview2/launcher_folders.hpp"

#include <windows.h>
#include <shlobj.h>

#include "core/files.hpp"
#include "platform/win32_text.hpp"

namespace frostmarch {

Result<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &folder);
  if (FAILED(result)) {
    // The buffer is freed on failure too; CoTaskMemFree accepts null.
    CoTaskMemFree(folder);
    return win32::error_from_code(static_cast<unsigned long>(result));
  }
  std::filesystem::path path(folder);
  // The path holds its own copy of the text by now.
  CoTaskMemFree(folder);
  return path;
}

Result<std::filesystem::path> launcher_data_folder(const std::string& app_id) {
  auto local = known_folder(FOLDERID_LocalAppData);
  if (!local) return local;
  return *local / utf8_path(app_id);
}

}  // namespace frostmarch
