/*
 * Finds the installed WebView2 runtime's version and its client DLL through the registry keys of
 * Edge's updater. Both lookups hand a lambda to machine_then_user, which tries the machine's hive
 * and then the user's. Each lambda turns an unusable value into nothing, so a stale machine-wide
 * entry does not hide a good per-user one.
 */
#include "shell/webview2/webview2_runtime.hpp"

#include <windows.h>

#include "platform/win32_text.hpp"

namespace frostmarch {
namespace {

// The stable channel's application id in Edge's updater.
constexpr const wchar_t* kRuntimeClientKey =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* kRuntimeClientStateKey =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* name, DWORD view) {
  wchar_t value[MAX_PATH * 2];
  // RegGetValueW counts in bytes, not characters. A value too long for the buffer makes the call
  // fail and so reads as absent, never as a cut-off path.
  DWORD size = sizeof value;
  if (RegGetValueW(root, key, name, RRF_RT_REG_SZ | view, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

// Per machine first, then per user.
template <class Find>
auto machine_then_user(Find find) -> decltype(find(HKEY_LOCAL_MACHINE, DWORD{})) {
  if (auto machine = find(HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY)) return machine;
  return find(HKEY_CURRENT_USER, RRF_SUBKEY_WOW6432KEY);
}

}  // namespace

std::optional<std::string> installed_webview2_version() {
  return machine_then_user([](HKEY root, DWORD view) -> std::optional<std::string> {
    const auto value = registry_text(root, kRuntimeClientKey, L"pv", view);
    // An uninstalled runtime may leave its key behind with an empty or zero version.
    if (!value || value->empty() || *value == L"0.0.0.0") return std::nullopt;
    return win32::narrow(*value);
  });
}

std::optional<std::filesystem::path> find_webview2_client() {
  return machine_then_user([](HKEY root, DWORD view) -> std::optional<std::filesystem::path> {
    const auto folder = registry_text(root, kRuntimeClientStateKey, L"EBWebView", view);
    if (!folder || folder->empty()) return std::nullopt;
    const auto client = std::filesystem::path(*folder) / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
    // With an error code, a path that cannot be examined counts as no client instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(client, error)) return std::nullopt;
    return client;
  });
}

}  // namespace frostmarch
