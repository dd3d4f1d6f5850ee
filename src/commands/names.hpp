#pragma once
// The names the page and the native side share: every command the page may call, every event the
// native side sends and the kinds of failure it reports. Code names them through these constants,
// never by spelling them out.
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
inline constexpr std::string_view kGetLauncherPreferences = "get_launcher_preferences";
inline constexpr std::string_view kSetLauncherPreferences = "set_launcher_preferences";
inline constexpr std::string_view kGetDiagnostics = "get_diagnostics";
inline constexpr std::string_view kOpenLogFolder = "open_log_folder";
inline constexpr std::string_view kClearGameCache = "clear_game_cache";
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
// While perform_launcher_update downloads the new launcher; its reply stays the final word.
inline constexpr std::string_view kLauncherUpdateProgress = "launcher-update-progress";
}  // namespace event

// The kind of a failure as the page reads it: beside the text of a call's rejection ("kind") and
// as the third element of a failed job's final event.
namespace kind {
inline constexpr std::string_view kFailed = "failed";
inline constexpr std::string_view kTransient = "transient";
inline constexpr std::string_view kPaused = "paused";
inline constexpr std::string_view kNotFound = "not-found";
inline constexpr std::string_view kUntrusted = "untrusted";
inline constexpr std::string_view kInsecure = "insecure";
inline constexpr std::string_view kBusy = "busy";
inline constexpr std::string_view kInvalidCall = "invalid-call";
inline constexpr std::string_view kDiskFull = "disk-full";
inline constexpr std::string_view kTooLittleSpace = "too-little-space";
inline constexpr std::string_view kNoPermission = "no-permission";
inline constexpr std::string_view kDamaged = "damaged";
inline constexpr std::string_view kBadSignature = "bad-signature";
inline constexpr std::string_view kServerFault = "server-fault";
}  // namespace kind

constexpr std::string_view error_kind_name(ErrorKind error_kind) {
  switch (error_kind) {
    case ErrorKind::Failed: return kind::kFailed;
    case ErrorKind::Transient: return kind::kTransient;
    case ErrorKind::Paused: return kind::kPaused;
    case ErrorKind::NotFound: return kind::kNotFound;
    case ErrorKind::Untrusted: return kind::kUntrusted;
    case ErrorKind::Insecure: return kind::kInsecure;
    case ErrorKind::Busy: return kind::kBusy;
    case ErrorKind::InvalidCall: return kind::kInvalidCall;
    case ErrorKind::DiskFull: return kind::kDiskFull;
    case ErrorKind::TooLittleSpace: return kind::kTooLittleSpace;
    case ErrorKind::NoPermission: return kind::kNoPermission;
    case ErrorKind::Damaged: return kind::kDamaged;
    case ErrorKind::BadSignature: return kind::kBadSignature;
    case ErrorKind::ServerFault: return kind::kServerFault;
  }
  return kind::kFailed;
}

}  // namespace frostmarch::names
