/*
 * Describes the running system in one line and falls back to a plainer text when a source gives
 * nothing, so the result is never empty.
 */
#include "platform/system_name.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/utsname.h>

#include <fstream>
#endif

namespace frostmarch {

#ifdef _WIN32
std::string system_name() {
  // GetVersionEx answers what the program's manifest claims; RtlGetVersion answers the truth.
  using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
  // ntdll is loaded in every process, so this handle takes no reference and needs no release.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto rtl_get_version =
      ntdll ? reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion"))) : nullptr;
  OSVERSIONINFOW version{};
  // The call reads this size to tell which structure it was given, so it must be set first.
  version.dwOSVersionInfoSize = sizeof(version);
  if (!rtl_get_version || rtl_get_version(&version) != 0) return "Windows";
  return "Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
         " (build " + std::to_string(version.dwBuildNumber) + ")";
}
#else
namespace {

// PRETTY_NAME of /etc/os-release, without its quotes; empty when there is none.
std::string distribution_name() {
  std::ifstream file("/etc/os-release");
  std::string line;
  constexpr std::string_view key = "PRETTY_NAME=";
  while (std::getline(file, line)) {
    // With start position 0, rfind matches only at the beginning of the line.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    // The size test keeps a lone quote from counting as its own pair, which would make size() - 2
    // wrap around.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

}  // namespace

std::string system_name() {
  struct utsname names {};
  const std::string kernel = uname(&names) == 0 ? std::string(names.sysname) + " " + names.release : "";
  const std::string distribution = distribution_name();
  if (distribution.empty()) return kernel.empty() ? "unknown system" : kernel;
  return kernel.empty() ? distribution : distribution + ", " + kernel;
}
#endif

}  // namespace frostmarch
