#include "patches/remote_version.hpp"

#include <algorithm>
#include <cctype>

#include "core/files.hpp"
#include "net/transfer.hpp"

namespace frostmarch {
namespace {

// Reads every object of an array member as Record; the first unreadable one fails the whole list.
template <class Record>
Result<std::vector<Record>> read_all(const std::vector<json::Object>& objects) {
  std::vector<Record> records;
  records.reserve(objects.size());
  for (const json::Object& object : objects) {
    auto record = Record::read(object);
    if (!record) return std::move(record).take_error();
    records.push_back(std::move(record).value());
  }
  return records;
}

bool is_sha256_hex(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A list states a few deltas a file (one per earlier content it supports); more is not one of ours.
constexpr std::size_t kMostDeltas = 16;
// Deltas are made only between files of at most 2 GiB, and a delta is never larger than its file.
constexpr std::uint64_t kLargestDeltaFileBytes = std::uint64_t{2} << 30;

std::optional<VersionDelta> read_delta(const json::Object& object) {
  auto from = object.required_string("from_sha256");
  auto name = object.required_string("name");
  auto sha256 = object.required_string("sha256");
  auto size = object.optional_u64("size");
  const bool readable = from && is_sha256_hex(*from) && name && !name->empty() && sha256 && is_sha256_hex(*sha256);
  if (!readable || !size || !*size || **size == 0 || **size > kLargestDeltaFileBytes) return std::nullopt;
  return VersionDelta{lower_case(std::move(from).value()), std::move(name).value(), **size,
                      lower_case(std::move(sha256).value())};
}

// The file's deltas; none when the member is absent or anything about it is malformed, for a
// delta is only a shortcut to the file the entry describes.
std::vector<VersionDelta> read_deltas(const json::Object& object, const std::optional<std::uint64_t>& file_size,
                                      const std::optional<std::string>& file_sha256) {
  if (!file_size || !file_sha256 || *file_size > kLargestDeltaFileBytes) return {};
  auto objects = object.optional_object_array("deltas");
  if (!objects || objects->size() > kMostDeltas) return {};
  std::vector<VersionDelta> deltas;
  for (const json::Object& item : *objects) {
    auto delta = read_delta(item);
    if (!delta) return {};
    deltas.push_back(std::move(*delta));
  }
  return deltas;
}

}  // namespace

Result<VersionFile> VersionFile::read(const json::Object& object) {
  auto name = object.required_string("name");
  if (!name) return std::move(name).take_error();
  auto dest = object.optional_string("dest");
  if (!dest) return std::move(dest).take_error();
  auto size = object.optional_u64("size");
  if (!size) return std::move(size).take_error();
  if (*size && **size > kLargestFileBytes) {
    return make_error("the size of \"" + *name + "\" (" + std::to_string(**size) + " bytes) is more than a file can hold");
  }
  auto sha256_member = object.optional_string("sha256");
  if (!sha256_member) return std::move(sha256_member).take_error();
  std::optional<std::string> sha256 = std::move(sha256_member).value();
  if (sha256) {
    if (!is_sha256_hex(*sha256)) return make_error("the sha256 of \"" + *name + "\" is not 64 hexadecimal digits");
    sha256 = lower_case(std::move(*sha256));
  }
  std::vector<VersionDelta> deltas = read_deltas(object, *size, sha256);
  return VersionFile{std::move(name).value(), std::move(dest).value(), *size, std::move(sha256), std::move(deltas)};
}

Result<VersionEntry> VersionEntry::read(const json::Object& object) {
  auto version = object.required_string("version");
  if (!version) return std::move(version).take_error();
  auto file_objects = object.optional_object_array("files");
  if (!file_objects) return std::move(file_objects).take_error();
  auto files = read_all<VersionFile>(*file_objects);
  if (!files) return std::move(files).take_error();
  return VersionEntry{std::move(version).value(), std::move(files).value()};
}

Result<RemoteVersion> RemoteVersion::read(const json::Object& object) {
  auto entry_objects = object.required_object_array("versions");
  if (!entry_objects) return std::move(entry_objects).take_error();
  auto versions = read_all<VersionEntry>(*entry_objects);
  if (!versions) return std::move(versions).take_error();
  return RemoteVersion{std::move(versions).value()};
}

Result<RemoteVersion> fetch_remote_versions(const LauncherConfig& config) {
  return fetch_json_document<RemoteVersion>(config.cdnBaseUrl, "version.json");
}

}  // namespace frostmarch
