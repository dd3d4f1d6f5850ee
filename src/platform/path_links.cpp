/*
 * Answers questions about single links and, built on them, resolves whole paths.
 * link_destination() gives the stored target of one link on POSIX, but the fully followed final
 * path on Windows. resolve_links() calls it for each named component and feeds the targets back
 * into its queue, so both kinds of answer work there. A component that does not exist counts as no
 * link and is kept as written.
 */
#include "platform/path_links.hpp"

#include "core/system_failure.hpp"

#include <deque>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.hpp"
#endif

namespace frostmarch {

#ifdef _WIN32
// A junction or symbolic link reports itself as a reparse point; the system resolves it to the
// final path of what it leads to. A dangling one cannot be opened, and so is an error here.
Result<std::optional<std::filesystem::path>> link_destination(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return std::optional<std::filesystem::path>{};
  }
  // Access 0 is enough to ask for the path, and FILE_FLAG_BACKUP_SEMANTICS is required to open a
  // folder.
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32::last_error();
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  // On success the length excludes the terminating null; when the buffer is too small it is the
  // size needed, null included. A path of 300 characters first returns 301, and the second call
  // then returns 300, which is below the new size.
  if (length >= final_path.size()) {
    final_path.resize(length);
    length = GetFinalPathNameByHandleW(handle, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  }
  const DWORD code = GetLastError();
  CloseHandle(handle);
  if (length == 0 || length >= final_path.size()) return win32::error_from_code(code);
  final_path.resize(length);
  // \\?\C:\… and \\?\UNC\server\… back to the forms the rest of the launcher uses.
  if (final_path.starts_with(L"\\\\?\\UNC\\")) {
    final_path = L"\\\\" + final_path.substr(8);
  } else if (final_path.starts_with(L"\\\\?\\")) {
    final_path = final_path.substr(4);
  }
  return std::optional<std::filesystem::path>{std::filesystem::path(final_path)};
}

bool is_link(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Opened as the reparse point itself, and marked to go when the handle closes.
Status remove_link(const std::filesystem::path& path) {
  HANDLE handle = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32::last_error();
  FILE_DISPOSITION_INFO disposition{TRUE};
  // The path disappears at CloseHandle, not here.
  const bool marked = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition));
  const DWORD code = GetLastError();
  CloseHandle(handle);
  if (!marked) return win32::error_from_code(code);
  return {};
}
#else
bool is_link(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

// Does not check that the path is a link: a plain file or an empty folder would be removed too, so
// callers must know what they pass. A path that is already gone counts as success.
Status remove_link(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);  // unlink(): the link, never its destination
  if (error) return system_failure(error);
  return {};
}

Result<std::optional<std::filesystem::path>> link_destination(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status looks at the path itself without following it; a failed lookup is treated as no
  // link.
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
    return std::optional<std::filesystem::path>{};
  }
  auto destination = std::filesystem::read_symlink(path, error);
  if (error) return system_failure(error);
  return std::optional<std::filesystem::path>{std::move(destination)};
}
#endif

Result<std::filesystem::path> resolve_links(const std::filesystem::path& path) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error) return system_failure(error);

  std::filesystem::path current = absolute.root_path();
  const auto below_root = absolute.relative_path();
  std::deque<std::filesystem::path> pending(below_root.begin(), below_root.end());
  int links = 0;
  // current holds the part already free of links, pending the names still to walk. For
  // /games/data/x, where data links to ../disk, the queue becomes "..", "disk", "x" with current
  // at /games, and the result is /disk/x.
  while (!pending.empty()) {
    const std::filesystem::path component = std::move(pending.front());
    pending.pop_front();
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // current is already resolved, so this is the real parent folder, not the one the text
      // suggests; at the root it stays put.
      current = current.parent_path();
      continue;
    }
    const auto next = current / component;
    auto destination = link_destination(next);
    if (!destination) return std::move(destination).take_error();
    if (!*destination) {
      current = next;
      continue;
    }
    // Counts the links met on the whole walk, which also ends a cycle of links pointing at each
    // other.
    if (++links > 40) return make_error("too many levels of links");
    auto rest = **destination;
    if (rest.is_absolute()) {
      // An absolute target replaces everything walked so far; a relative one continues from the
      // link's own folder.
      current = rest.root_path();
      rest = rest.relative_path();
    }
    pending.insert(pending.begin(), rest.begin(), rest.end());
  }
  return current;
}

}  // namespace frostmarch
