#include "platform/win32_platform.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/win32_text.hpp"

namespace frostmarch {

namespace {

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds a
// space, a tab or a quote (or is empty), with backslashes doubled only before a quote.
std::wstring quote_argument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  for (auto it = argument.begin();; ++it) {
    std::size_t backslashes = 0;
    while (it != argument.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == argument.end()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (*it == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted.push_back(*it);
  }
  quoted.push_back(L'"');
  return quoted;
}

// Starts `application` with the whole `command_line` in `folder`. No handle of ours is inherited (a
// listening socket would keep our port taken after we exit), a console program gets no console
// window, and nobody waits for the program.
Status start_process(const std::wstring& application, std::wstring command_line, const std::filesystem::path& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, folder.c_str(), &startup, &process)) {
    return win32::last_error();
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace

Win32Platform::Win32Platform(Overrides overrides) : overrides_(std::move(overrides)) {}

Result<std::filesystem::path> Win32Platform::executable_path() const {
  if (overrides_.executable_path) return *overrides_.executable_path;
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return win32::last_error();
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);  // cut short: a long path (\\?\ form)
  }
}

std::optional<std::string> Win32Platform::environment(const std::string& name) const {
  const std::wstring wide_name = win32::widen(name);
  const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return win32::narrow(value);
}

ScreenSize Win32Platform::primary_screen_size() const {
  if (overrides_.screen) return *overrides_.screen;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return {};
  return {static_cast<unsigned>(mode.dmPelsWidth), static_cast<unsigned>(mode.dmPelsHeight)};
}

Status Win32Platform::spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                                     const std::filesystem::path& working_dir) {
  std::wstring command_line = quote_argument(program.wstring());
  for (const auto& arg : args) command_line += L" " + quote_argument(win32::widen(arg));
  return start_process(program.wstring(), std::move(command_line), working_dir);
}

Result<std::uint64_t> Win32Platform::free_space(const std::filesystem::path& folder) const {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return win32::last_error();
  return static_cast<std::uint64_t>(available.QuadPart);
}

Status Win32Platform::start_batch_script(const std::filesystem::path& folder, const std::string& script_name,
                                         const std::vector<std::string>& args) {
  // cmd has no way to quote a double quote, a line break or a percent sign (which it expands, or
  // drops, on its command line even between quotes); it takes every other character between double
  // quotes as it is. `cmd /C` drops the first and the last quote of its line whenever the line holds
  // more than one quoted word, so the whole line goes inside one more pair. The script is named
  // relative to its folder, so no folder name (with its "&", "^", "%" or "(x86)") reaches cmd.
  std::wstring line = L"/D /C \"\".\\" + win32::widen(script_name) + L"\"";
  for (const auto& arg : args) {
    if (arg.find_first_of("\"%\r\n") != std::string::npos) {
      return make_error("cannot pass \"" + arg + "\" to a batch script: it holds a double quote, a percent sign or a line break");
    }
    line += L" \"" + win32::widen(arg) + L"\"";
  }
  line += L"\"";

  // The system's own cmd.exe, never one found in the working folder.
  std::wstring system_folder(MAX_PATH, L'\0');
  const UINT length = GetSystemDirectoryW(system_folder.data(), static_cast<UINT>(system_folder.size()));
  if (length == 0 || length >= system_folder.size()) return win32::last_error();
  system_folder.resize(length);
  const std::wstring interpreter = system_folder + L"\\cmd.exe";
  return start_process(interpreter, L"\"" + interpreter + L"\" " + line, folder);
}

Status Win32Platform::open_url(const std::string& url) {
  // The address goes to the system's handler as the file to open; nothing parses it as a command line.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", win32::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return {};
  return win32::last_error();
}

void Win32Platform::exit_process(int status) {
  std::cout.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace frostmarch
