#pragma once
// Where the Evergreen WebView2 runtime is, found the way Microsoft documents it and its loader does:
// the runtime's keys of Edge's updater, per machine (in the 32-bit view of the registry on 64-bit
// Windows) or per user.
#include <filesystem>
#include <optional>
#include <string>

namespace frostmarch {

// The installed runtime's version ("pv" of its client key), such as "120.0.2210.144"; nothing
// when it is not installed.
std::optional<std::string> installed_webview2_version();

// The runtime's EmbeddedBrowserWebView.dll for this program's architecture, from the folder that
// the runtime's client state key names ("EBWebView"); nothing when there is none.
std::optional<std::filesystem::path> find_webview2_client();

}  // namespace frostmarch
