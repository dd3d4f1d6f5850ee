/*
 * Fetches the announced release's manifest, decides whether its version is newer than this build's
 * and shapes the answer as JSON. check_launcher_update drives it: first the manifest, then the
 * comparison, and for a newer release a second fetch, of the ".sig" document beside the program,
 * for its size. A manifest that cannot be had ends the check with its error, while a missing or
 * unreadable statement merely leaves the size out. Versions are compared as lists of numbers, so
 * an odd version text yields zeros rather than an error.
 */
#include "selfupdate/release_check.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "build_config.hpp"
#include "net/transfer.hpp"
#include "selfupdate/release_statement.hpp"

namespace frostmarch {
namespace {

// The characters with the Unicode White_Space property, as UTF-8.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Passes repeat until one removes nothing, since taking one character off can expose another that
// stands earlier in the table: for "\n\t1" the first pass has already tried the tab when it drops
// the line feed, so the tab goes in the second. The result is a view into the caller's text.
std::string_view trim_white_space(std::string_view text) {
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (std::string_view space : kWhiteSpace) {
      if (text.starts_with(space)) text.remove_prefix(space.size()), trimmed = true;
      if (text.ends_with(space)) text.remove_suffix(space.size()), trimmed = true;
    }
  }
  return text;
}

// Blanks go first and are not looked for again: " v1.2" gives "1.2", but "v 1.2" keeps its inner
// blank, and its first piece then counts as 0.
std::string_view normalise(std::string_view version) {
  version = trim_white_space(version);
  while (version.starts_with('v')) version.remove_prefix(1);
  return version;
}

// "+"? digits, at most 4294967295; anything else counts as 0.
std::uint32_t piece_number(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so value stays below ten times the 32-bit limit plus ten and cannot
    // overflow its 64 bits, however long the piece is.
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

// The list is never empty: an empty text gives {0}, and "1..2" gives {1, 0, 2}.
std::vector<std::uint32_t> pieces(std::string_view version) {
  std::vector<std::uint32_t> numbers;
  for (std::size_t start = 0;;) {
    const std::size_t dot = version.find('.', start);
    numbers.push_back(piece_number(version.substr(start, dot == std::string_view::npos ? dot : dot - start)));
    if (dot == std::string_view::npos) return numbers;
    start = dot + 1;
  }
}

}  // namespace

Result<LauncherManifest> LauncherManifest::read(const json::Object& object) {
  auto version = object.required_string("version");
  if (!version) return std::move(version).take_error();
  auto file = object.required_string("file");
  if (!file) return std::move(file).take_error();
  auto release_date = object.optional_string("releaseDate");
  if (!release_date) return std::move(release_date).take_error();
  return LauncherManifest{std::move(version).value(), std::move(file).value(), std::move(release_date).value()};
}

Result<LauncherManifest> fetch_launcher_manifest(const LauncherConfig& config) {
  return fetch_json_document<LauncherManifest>(config.cdnBaseUrl, "launcher/latest.json");
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  candidate = normalise(candidate);
  current = normalise(current);
  if (candidate == current) return false;
  const auto ours = pieces(current);
  const auto theirs = pieces(candidate);
  // The first differing piece decides, as a number: "1.10" is newer than "1.9" because 10 > 9. The
  // shorter list is padded with zeros, so "1.0.0" and "1.0" tie and neither is newer.
  for (std::size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
    const std::uint32_t a = i < theirs.size() ? theirs[i] : 0;
    const std::uint32_t b = i < ours.size() ? ours[i] : 0;
    if (a != b) return a > b;
  }
  return false;
}

namespace {

// The size the release's statement gives, when it can be fetched and read.
std::optional<std::uint64_t> announced_size(const LauncherConfig& config, const LauncherManifest& release) {
  auto document = fetch_document_text(join_cdn_url(config.cdnBaseUrl, release.file + ".sig"));
  if (!document) return std::nullopt;
  auto statement = read_release_statement(*document);
  if (!statement) return std::nullopt;
  return statement->size_bytes;
}

}  // namespace

Result<nlohmann::json> check_launcher_update(const LauncherConfig& config) {
  auto manifest = fetch_launcher_manifest(config);
  if (!manifest) return std::move(manifest).take_error();
  const bool available = is_newer_version(manifest->version, build::kLauncherVersion);
  nlohmann::json answer{{"available", available}, {"file", manifest->file}, {"remote_version", manifest->version}};
  if (available) {
    if (const auto size = announced_size(config, *manifest)) answer["size_bytes"] = *size;
  }
  return answer;
}

}  // namespace frostmarch
