/*
 * Stores and reads the small JSON record kept beside a partial download, and removes a download
 * together with its records. Both fields are optional in either direction: a missing one is left
 * out on writing and stays empty on reading.
 */
#include "net/resume_record.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "core/files.hpp"
#include "net/segmented_download.hpp"
#include "platform/file_replace.hpp"

namespace frostmarch {

std::filesystem::path resume_record_path(const std::filesystem::path& dest) {
  return dest.parent_path() / (dest.filename().string() + ".resume");
}

std::optional<ResumeRecord> read_resume_record(const std::filesystem::path& dest) {
  auto text = read_whole_file(resume_record_path(dest));
  if (!text || text->size() > 4096) return std::nullopt;
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so counts as no record.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  ResumeRecord record;
  if (json.contains("validator") && json["validator"].is_string()) record.validator = json["validator"].get<std::string>();
  if (json.contains("size") && json["size"].is_number_unsigned()) record.size = json["size"].get<std::uint64_t>();
  return record;
}

void write_resume_record(const std::filesystem::path& dest, const ResumeRecord& record) {
  nlohmann::json json = nlohmann::json::object();
  if (record.validator) json["validator"] = *record.validator;
  if (record.size) json["size"] = *record.size;
  // An older record must not outlive the bytes it described.
  if (!replace_file(resume_record_path(dest), json.dump())) {
    std::error_code ignored;
    std::filesystem::remove(resume_record_path(dest), ignored);
  }
}

void discard_download(const std::filesystem::path& dest) {
  std::error_code ignored;
  // The file goes before its segments record: a file with gaps left without that record would be
  // counted by its full size in downloaded_bytes.
  std::filesystem::remove(dest, ignored);
  std::filesystem::remove(resume_record_path(dest), ignored);
  std::filesystem::remove(segments_record_path(dest), ignored);
}

}  // namespace frostmarch
