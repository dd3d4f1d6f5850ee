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
    std::transform(sha256->begin(), sha256->end(), sha256->begin(), [](unsigned char c) { return std::tolower(c); });
  }
  return VersionFile{std::move(name).value(), std::move(dest).value(), *size, std::move(sha256)};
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
