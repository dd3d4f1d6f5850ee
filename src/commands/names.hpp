#pragma once
// The names the page and the native side share: every command the page may call, every event the
// native side sends and the kinds of failure a call's reply names. Code names them through these constants, never by spelling them out.
#include <string_view>

#include "core/result.hpp"

namespace frostmarch::names {

namespace command {
inline constexpr std::string_view kIsLauncherDev = "is_launcher_dev";
inline constexpr std::string_view kPauseClientDownload = "pause_client_download";
inline constexpr std::string_view kOpenBrowserUrl = "open_browser_url";
inline constexpr std::string_view kGetAppInfo = "get_app_info";
inline constexpr std::string_view kLaunchWow = "launch_wow";
inline constexpr std::string_view kGetConfigWtfStatus = "get_config_wtf_status";
inline constexpr std::string_view kGetDisplayModes = "get_display_modes";
inline constexpr std::string_view kApplyGameSettings = "apply_game_settings";
inline constexpr std::string_view kDownloadFullClient = "download_full_client";
inline constexpr std::string_view kDownloadTestClient = "download_test_client";
inline constexpr std::string_view kRepairClient = "repair_client";
inline constexpr std::string_view kGetInstallSpace = "get_install_space";
inline constexpr std::string_view kInstallPatches = "install_patches";
inline constexpr std::string_view kCheckLauncherUpdate = "check_launcher_update";
inline constexpr std::string_view kPerformLauncherUpdate = "perform_launcher_update";
inline constexpr std::string_view kGetNews = "get_news";
// Only where the page is shown in a browser window rather than the launcher's own.
inline constexpr std::string_view kGetBrowserWindow = "get_browser_window";
inline constexpr std::string_view kQuitLauncher = "quit_launcher";
}  // namespace command

namespace event {
inline constexpr std::string_view kClientDownloadProgress = "client-download-progress";
inline constexpr std::string_view kClientExtractProgress = "client-extract-progress";
inline constexpr std::string_view kDownloadFullClientDone = "download-full-client-done";
inline constexpr std::string_view kClientRepairProgress = "client-repair-progress";
inline constexpr std::string_view kRepairClientDone = "repair-client-done";
inline constexpr std::string_view kPatchProgress = "patch-progress";
inline constexpr std::string_view kPatchInstallDone = "patch-install-done";
}  // namespace event

// The kind of a failed call as the bridge reply's "kind" member carries it to the page.
constexpr std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Transient: return "transient";
    case ErrorKind::Paused: return "paused";
    case ErrorKind::NotFound: return "not-found";
    case ErrorKind::Untrusted: return "untrusted";
    case ErrorKind::Insecure: return "insecure";
    case ErrorKind::Busy: return "busy";
    case ErrorKind::InvalidCall: return "invalid-call";
    case ErrorKind::Failed: break;
  }
  return "failed";
}

}  // namespace frostmarch::names
