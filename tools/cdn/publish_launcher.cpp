/*
 * Puts a launcher program into the CDN folder as a new release. publish_launcher first checks the
 * version, file, key and program identity; check_release_order then compares the release with the
 * folder and with what latest.json announces. Problems found there stop the call or, when forced,
 * travel on as warnings in the report. Only then is the program copied, the copy signed and
 * latest.json rewritten, in that order, because launchers find a release through latest.json.
 */
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "build_config.hpp"
#include "core/files.hpp"
#include "core/strict_json.hpp"
#include "object_files.hpp"
#include "program_identity.hpp"
#include "publish.hpp"
#include "release_signing.hpp"
#include "selfupdate/release_check.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReleaseDescriptorKey = "launcher/latest.json";

std::string today_utc() {
  // Flooring to days drops the time of day, and system_clock counts from the UTC epoch, so the
  // local time zone has no influence.
  const std::chrono::year_month_day today(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(today.year()),
                static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
  return text;
}

// The version launcher/latest.json announces now; nullopt when there is none yet.
Result<std::optional<std::string>> announced_version(const CdnFolder& cdn) {
  const fs::path descriptor = cdn.object_path(kReleaseDescriptorKey);
  std::error_code error;
  if (!fs::exists(descriptor, error)) return std::optional<std::string>();
  // From here on the file exists, so a failure to read or parse it is an error and not "none yet";
  // otherwise a damaged descriptor would switch off the order check.
  auto text = read_whole_file(descriptor);
  if (!text) return make_error(descriptor.string() + ": " + text.error());
  auto object = json::parse_object(*text);
  if (!object) return make_error(descriptor.string() + ": " + object.error());
  auto manifest = LauncherManifest::read(*object);
  if (!manifest) return make_error(descriptor.string() + ": " + manifest.error());
  return std::optional<std::string>(manifest->version);
}

// Published releases are cached by players and proxies as they are, and a version that is not
// newer is never offered: both are refused unless forced, and then reported as warnings.
Result<std::vector<std::string>> check_release_order(const CdnFolder& cdn, const std::string& version, bool force) {
  std::vector<std::string> problems;
  std::error_code error;
  // Tests the version's folder, not latest.json, so an older release that is no longer announced
  // counts as published too.
  if (fs::exists(cdn.object_path("launcher/" + version), error))
    problems.push_back(force ? "launcher/" + version + "/ was published already and is replaced; players and caches " +
                                   "that fetched it keep the old program"
                             : "launcher/" + version + "/ is published already; it was NOT replaced (players and " +
                                   "caches that fetched it would keep the old program)");
  auto announced = announced_version(cdn);
  if (!announced) return std::move(announced).take_error();
  // The first star opens the Result, the second the optional. With 1.4.0 announced, a first
  // publish of 1.3.0 adds this problem alone.
  if (*announced && !is_newer_version(version, **announced))
    problems.push_back(std::string(kReleaseDescriptorKey) + " announces " + **announced + "; " + version +
                       " is not newer, so launchers that have " + **announced + " are not offered it");
  if (problems.empty() || force) return problems;
  // Both problems are gathered before refusing, so one message can name them together, joined by
  // "; and ".
  std::string text = problems.front();
  for (std::size_t i = 1; i < problems.size(); ++i) text += "; and " + problems[i];
  return make_error(text + ". Nothing was published: publish a newer version, or add --force to go ahead anyway.");
}

}  // namespace

Result<Report> publish_launcher(const CdnFolder& cdn, const fs::path& executable, std::string_view version,
                                const ReleaseSigner& signer, bool force) {
  const std::string label(version);
  if (auto checked = check_launcher_version(label); !checked) return std::move(checked).take_error();
  std::error_code error;
  if (!fs::is_regular_file(executable, error)) return make_error(executable.string() + ": not a file");
  const std::string key = "launcher/" + label + "/" + executable.filename().string();
  if (auto checked = check_object_key(key); !checked) return std::move(checked).take_error();
  // The public key is fetched before anything is written, so a signer that cannot give one stops
  // the release here.
  auto signing_key = signer.public_key();
  if (!signing_key) return std::move(signing_key).take_error();
  if (auto checked = check_program_identity(executable, label, *signing_key); !checked)
    return std::move(checked).take_error();
  auto forced = check_release_order(cdn, label, force);
  if (!forced) return std::move(forced).take_error();

  const fs::path published_path = cdn.object_path(key);
  auto published = publish_file(executable, published_path);
  if (!published) return std::move(published).take_error();
  // The path is the published copy's, and size and hash come from publish_file, so a later change
  // to the operator's own file does not affect what is signed.
  auto signature =
      signer.sign(published_path, ReleaseStatement{build::kAppId, label, published->size_bytes, published->sha256});
  if (!signature) return std::move(signature).take_error();

  nlohmann::ordered_json descriptor{{"version", label}, {"file", key}, {"releaseDate", today_utc()}};
  // A failure above leaves latest.json as it was: a new version's files may lie in the folder, but
  // they are not announced.
  if (auto written = write_document(cdn.object_path(kReleaseDescriptorKey), descriptor.dump(2) + "\n"); !written)
    return std::move(written).take_error();
  Report report(std::string(kReleaseDescriptorKey) + ": version " + label + ", " + key + " (" +
                std::to_string(published->size_bytes) + " bytes), signed statement " + key + ".sig");
  // Empty unless force let problems through.
  report.warnings = std::move(forced).value();
  return report;
}

}  // namespace frostmarch::operator_tool
