/*
 * Decides whether a changed file gets a delta and, if so, has it written and describes it for the
 * file's entry. The checks run from cheap to costly: the entry's fields, equal content, the size
 * limit, then the old object's size and hash on disk, and last the delta itself. An unusable old
 * entry or object yields a warning and no delta, while a failure to hash the old object, to form
 * the delta's key or to write the delta is returned as an error.
 */
#include "release_deltas.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "core/system_failure.hpp"
#include "delta_object.hpp"
#include "platform/file_digest.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;

namespace {

// How many hexadecimal digits of the previous content's SHA-256 tell its deltas apart in their keys.
constexpr std::size_t kDeltaKeyDigits = 16;

// For key "data/a.pak" and a hash starting with 0123456789abcdef this gives
// "data/a.pak.from-0123456789abcdef.zst", so deltas from different old contents sit side by side.
std::string delta_key(std::string_view key, std::string_view from_sha256) {
  return std::string(key) + ".from-" + std::string(from_sha256.substr(0, kDeltaKeyDigits)) + ".zst";
}

DeltaOutcome warning(std::string text) { return {std::nullopt, "no delta: " + std::move(text), true}; }

// Why the previous object cannot be the base of a delta, or nullopt when the CDN folder holds it
// as its entry lists it.
Result<std::optional<std::string>> base_mismatch(const fs::path& object, const std::string& name,
                                                 std::uint64_t listed_size, const std::string& listed_sha256) {
  const std::string what = "the previous release's " + name;
  std::error_code error;
  const std::uintmax_t found = fs::file_size(object, error);
  if (error) return std::optional(what + " is not in the CDN folder (" + error.message() + ")");
  if (found != listed_size)
    return std::optional(what + " holds " + std::to_string(found) + " bytes, but its entry says " +
                         std::to_string(listed_size));
  auto digest = sha256_file_hex(object);
  // A file that cannot be hashed is an error here, not a mismatch, so publish_delta stops instead
  // of warning.
  if (!digest) return about_path(object, std::move(digest).take_error());
  if (*digest != listed_sha256)
    return std::optional(what + " is not the content its entry lists (its SHA-256 is " + *digest + ")");
  return std::optional<std::string>();
}

std::string lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Each contains comes before its lookup because operator[] on a const object must not be given a
// missing key. The unsigned test also turns away negative and fractional sizes.
bool lists_content(const nlohmann::ordered_json& entry) {
  return entry.contains("name") && entry["name"].is_string() && entry.contains("size") &&
         entry["size"].is_number_unsigned() && entry.contains("sha256") && entry["sha256"].is_string();
}

}  // namespace

Result<DeltaOutcome> publish_delta(const CdnFolder& cdn, const nlohmann::ordered_json& previous, std::string_view key,
                                   const PublishedFile& published) {
  if (!lists_content(previous)) return warning("the previous release lists no size and sha256 for this place");
  // Hashes are compared as text, so an entry written in capitals would otherwise look like
  // different content.
  const std::string from_sha256 = lower(previous["sha256"].get<std::string>());
  if (from_sha256 == published.sha256) return DeltaOutcome{};
  if (previous["size"].get<std::uint64_t>() > kLargestDeltaFileBytes || published.size_bytes > kLargestDeltaFileBytes)
    return DeltaOutcome{std::nullopt, "no delta: files over 2 GiB get none"};

  const std::string base_name = previous["name"].get<std::string>();
  // The old name comes from the entry, so it is checked before it becomes a path; a bad one costs
  // only the delta.
  if (auto checked = check_object_key(base_name); !checked) return warning(checked.error());
  const fs::path base = cdn.object_path(base_name);
  auto mismatch = base_mismatch(base, base_name, previous["size"].get<std::uint64_t>(), from_sha256);
  if (!mismatch) return std::move(mismatch).take_error();
  if (*mismatch) return warning(**mismatch);

  const std::string name = delta_key(key, from_sha256);
  if (auto checked = check_object_key(name); !checked) return std::move(checked).take_error();
  // Integer division rounds down: a file of 1001 bytes allows 50050 / 100 = 500.
  const std::uint64_t most_bytes = published.size_bytes * kLargestDeltaPercentOfFile / 100;
  auto delta = write_delta_object(base, cdn.object_path(key), cdn.object_path(name), most_bytes);
  if (!delta) return std::move(delta).take_error();
  // An empty optional means the cap was exceeded, which gives a note without a warning.
  if (!*delta)
    return DeltaOutcome{std::nullopt, "no delta: it would hold more than " + std::to_string(kLargestDeltaPercentOfFile) +
                                          " % of the file"};
  const auto percent = (*delta)->size_bytes * 100.0 / static_cast<double>(published.size_bytes);
  char share[16];
  std::snprintf(share, sizeof share, "%.1f", percent);
  return DeltaOutcome{nlohmann::ordered_json{{"from_sha256", from_sha256},
                                             {"name", name},
                                             {"size", (*delta)->size_bytes},
                                             {"sha256", (*delta)->sha256}},
                      "delta " + name + " (" + std::to_string((*delta)->size_bytes) + " bytes, " + share +
                          " % of the file)"};
}

}  // namespace frostmarch::operator_tool
