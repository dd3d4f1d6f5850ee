#include "selfupdate/launcher_replacement.hpp"

#include <system_error>

#include "build_config.hpp"
#include "net/resume_record.hpp"
#include "net/transfer.hpp"
#include "config/launcher_config.hpp"
#include "config/launcher_preferences.hpp"
#include "core/files.hpp"
#include "core/utf8.hpp"
#include "selfupdate/release_check.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_digest.hpp"
#include "selfupdate/release_statement.hpp"
#include "selfupdate/swap_script.hpp"
#include "core/system_failure.hpp"

namespace frostmarch {
namespace {

void discard(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Where the running program's file cannot be replaced (Windows), a script does it once we have exited.
Status swap_by_script(Platform& platform, const std::filesystem::path& folder, const std::string& exe_name) {
  if (auto written = write_whole_file(folder / kSwapScriptFileName, launcher_swap_script()); !written) return written;
  discard(folder / kSwapFailureFileName);  // a note of an earlier attempt
  return platform.start_batch_script(folder, kSwapScriptFileName, {exe_name});
}

// Elsewhere the verified file takes the running one's name at once and is started.
Status swap_in_place(Platform& platform, const std::filesystem::path& new_exe, const std::filesystem::path& running_exe,
                     const RestartArguments& restart_arguments) {
  std::error_code error;
  std::filesystem::permissions(new_exe,
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add, error);
  if (!error) std::filesystem::rename(new_exe, running_exe, error);  // atomic: old or new, never half
  if (error) {
    discard(new_exe);
    return about_path(running_exe, system_failure(error));
  }
  if (auto flushed = flush_folder(running_exe.parent_path()); !flushed) return flushed;
  return platform.spawn_detached(running_exe, restart_arguments ? restart_arguments() : std::vector<std::string>{},
                                 running_exe.parent_path());
}

// A statement that could not be fetched for want of a connection, or of a trusted and secure one,
// says nothing against the release: the transfer's kind stays. Any other failure to fetch it counts
// as a release without a valid statement.
ErrorKind unfetched_statement_kind(ErrorKind transfer) {
  switch (transfer) {
    case ErrorKind::Transient:
    case ErrorKind::Untrusted:
    case ErrorKind::Insecure:
    case ErrorKind::Paused:
      return transfer;
    default:
      return ErrorKind::BadSignature;
  }
}

// The signed statement published beside the program, checked against this launcher's key, id and
// version and against the release descriptor.
Result<ReleaseStatement> fetch_release_statement(const LauncherConfig& config, const LauncherManifest& release,
                                                 std::string_view public_key) {
  auto document = fetch_document_text(join_cdn_url(config.cdnBaseUrl, release.file + ".sig"));
  if (!document) {
    return make_error(verification_failure_text("its signed statement could not be fetched (" + document.error() + ")"),
                      unfetched_statement_kind(document.error_kind()));
  }
  auto statement = verify_release_statement(
      *document, {public_key, build::kAppId, release.version, build::kLauncherVersion});
  if (!statement) return make_error(verification_failure_text(statement.error()), ErrorKind::BadSignature);
  return statement;
}

Status matches_statement(const std::filesystem::path& program, const ReleaseStatement& statement) {
  std::error_code error;
  const auto size = std::filesystem::file_size(program, error);
  if (error) return about_path(program, system_failure(error));
  if (size != statement.size_bytes)
    return make_error(verification_failure_text("the downloaded program has " + std::to_string(size) +
                                                " bytes, its statement says " + std::to_string(statement.size_bytes)),
                      ErrorKind::BadSignature);
  auto digest = sha256_file_hex(program);
  if (!digest) return std::move(digest).take_error();
  if (*digest != statement.sha256)
    return make_error(verification_failure_text("the downloaded program's SHA-256 differs from its statement's"),
                      ErrorKind::BadSignature);
  return {};
}

}  // namespace

std::string percent_sign_name_text(std::string_view exe_name) {
  return "The launcher cannot update itself while its file name (" + std::string(exe_name) +
         ") holds a percent sign, which the system's command interpreter would change. Rename it, for example to "
         "wow-frostmarch-launcher.exe, and try again.";
}

std::string verification_failure_text(std::string_view reason) {
  return "The new launcher failed verification: " + std::string(reason) + "; it was not installed.";
}

bool swap_failed_before(const Platform& platform) {
  auto running_exe = platform.executable_path();
  std::error_code error;
  return running_exe && std::filesystem::exists(running_exe->parent_path() / kSwapFailureFileName, error);
}

Result<int> perform_launcher_update(Platform& platform, std::string_view public_key, const ProgressObserver& observer,
                                    const RestartArguments& restart_arguments) {
  const LauncherConfig config = load_launcher_config(platform);
  (void)follow_launcher_preferences(platform);
  auto release = fetch_launcher_manifest(config);
  if (!release) return std::move(release).take_error();
  if (!is_newer_version(release->version, build::kLauncherVersion)) return make_error("No update available.");

  auto running_exe = platform.executable_path();
  if (!running_exe) return std::move(running_exe).take_error();
  if (!running_exe->has_parent_path()) return make_error("No parent dir");
  const std::filesystem::path folder = running_exe->parent_path();
  const std::string exe_name = utf8_text(running_exe->filename());
  if (exe_name.empty() || !is_valid_utf8(exe_name)) return make_error("Invalid exe name");
  if (!platform.replaces_running_executable() && exe_name.find('%') != std::string::npos) {
    return make_error(percent_sign_name_text(exe_name));
  }

  // The statement comes first: a release that cannot be what it claims is not even downloaded.
  auto statement = fetch_release_statement(config, *release, public_key);
  if (!statement) return std::move(statement).take_error();

  const std::filesystem::path new_exe = folder / kNewLauncherFileName;
  discard_download(new_exe);  // a leftover of an earlier attempt may belong to another release
  if (observer) observer(0, statement->size_bytes);
  DownloadOptions options;
  options.observer = observer;
  if (auto downloaded = download_resumable(config.cdnBaseUrl, release->file, new_exe, options); !downloaded) {
    return std::move(downloaded).take_error();
  }
  std::error_code error;
  if (!std::filesystem::exists(new_exe, error)) return make_error("Downloaded file not found.");
  if (auto matches = matches_statement(new_exe, *statement); !matches) {
    discard_download(new_exe);
    return std::move(matches).take_error();
  }
  // On the disk before it takes the launcher's name, here or in the script after the launcher exits.
  if (auto flushed = flush_file(new_exe); !flushed) return std::move(flushed).take_error();

  auto swapped = platform.replaces_running_executable() ? swap_in_place(platform, new_exe, *running_exe, restart_arguments)
                                                         : swap_by_script(platform, folder, exe_name);
  if (!swapped) return std::move(swapped).take_error();
  return 0;
}

}  // namespace frostmarch
