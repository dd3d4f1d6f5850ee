#include "shell/webview2/webview2_runtime.hpp"

#include <windows.h>

#include "platform/win32_text.hpp"

namespace frostmarch {
namespace {

constexpr const wchar_t* kRuntimeClientKey =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::string> runtime_version_in(HKEY root, DWORD view) {
  wchar_t value[128];
  DWORD size = sizeof value;
  if (RegGetValueW(root, kRuntimeClientKey, L"pv", RRF_RT_REG_SZ | view, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::string version = win32::narrow(value);
  // An uninstalled runtime may leave its key behind with an empty or zero version.
  if (version.empty() || version == "0.0.0.0") return std::nullopt;
  return version;
}

}  // namespace

std::optional<std::string> installed_webview2_version() {
  if (auto machine = runtime_version_in(HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY)) return machine;
  return runtime_version_in(HKEY_CURRENT_USER, 0);
}

}  // namespace frostmarch
