#pragma once
// Beside a partly received file DEST, DEST.resume names the version of the object its bytes came
// from, so that a later request continues them only with bytes of that same version. It is
// written before the file's first byte and removed once the file is complete.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace frostmarch {

struct ResumeRecord {
  std::optional<std::string> validator;  // the object's ETag, else its Last-Modified (object_validator)
  std::optional<std::uint64_t> size;     // the whole object's size, when the server named it
};

std::filesystem::path resume_record_path(const std::filesystem::path& dest);

// Nothing when there is no record or it cannot be read.
std::optional<ResumeRecord> read_resume_record(const std::filesystem::path& dest);

// A record that cannot be written is no harm: the bytes received without one are not continued.
void write_resume_record(const std::filesystem::path& dest, const ResumeRecord& record);

// Removes a download's file and whatever records its resumption (its .resume and .segments files).
void discard_download(const std::filesystem::path& dest);

}  // namespace frostmarch
