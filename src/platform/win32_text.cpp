/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into Error values, whose
 * text passes through the same conversion.
 */
#include "platform/win32_text.hpp"

#include <windows.h>

namespace frostmarch::win32 {

std::wstring widen(std::string_view utf8) {
  // The API treats a length of 0 as an error, so empty text returns early.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call only measures and the second fills. With an explicit size no terminator is
  // counted, so the string has exactly the converted length.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

namespace {

ErrorKind kind_of_code(unsigned long code) {
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return ErrorKind::DiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return ErrorKind::NoPermission;
    default:
      return ErrorKind::Failed;
  }
}

}  // namespace

Error error_from_code(unsigned long code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, hence the cast pointer and LocalFree. Inserts are ignored
  // because no arguments are supplied for placeholders such as %1.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? narrow({buffer, length}) : std::string();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return make_error(std::move(text), kind_of_code(code));
}

// Call directly after the failing function, since another API call may overwrite the thread's
// error code.
Error last_error() { return error_from_code(GetLastError()); }

}  // namespace frostmarch::win32
