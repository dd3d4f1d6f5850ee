#include <chrono>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>

#include "object_files.hpp"
#include "publish.hpp"
#include "release_signing.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReleaseDescriptorKey = "launcher/latest.json";

// The launcher compares dotted numbers and reads any other piece as 0, so "1.1-beta" would never
// count as newer than 1.0.0; only plain dotted numbers that fit 32 bits are published.
bool is_comparable_version(const std::string& version) {
  static const std::regex dotted("[0-9]{1,10}(\\.[0-9]{1,10})*");
  if (!std::regex_match(version, dotted)) return false;
  std::size_t start = 0;
  while (start < version.size()) {
    const std::size_t end = std::min(version.find('.', start), version.size());
    if (std::stoull(version.substr(start, end - start)) > UINT32_MAX) return false;
    start = end + 1;
  }
  return true;
}

std::string today_utc() {
  const std::chrono::year_month_day today(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(today.year()),
                static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
  return text;
}

}  // namespace

Result<std::string> publish_launcher(const CdnFolder& cdn, const fs::path& executable, std::string_view version,
                                     const fs::path& private_key_file) {
  const std::string label(version);
  if (!is_comparable_version(label))
    return make_error("the launcher version \"" + label + "\" must be dotted numbers such as 1.0.1");
  std::error_code error;
  if (!fs::is_regular_file(executable, error)) return make_error(executable.string() + ": not a file");
  const std::string key = "launcher/" + label + "/" + executable.filename().string();
  if (auto checked = check_object_key(key); !checked) return std::move(checked).take_error();
  auto signer = ReleaseSigner::load(private_key_file);
  if (!signer) return std::move(signer).take_error();

  const fs::path published_path = cdn.object_path(key);
  auto published = publish_file(executable, published_path);
  if (!published) return std::move(published).take_error();
  auto signature = signer->sign(published_path);
  if (!signature) return std::move(signature).take_error();

  nlohmann::ordered_json descriptor{{"version", label}, {"file", key}, {"releaseDate", today_utc()}};
  if (auto written = write_document(cdn.object_path(kReleaseDescriptorKey), descriptor.dump(2) + "\n"); !written)
    return std::move(written).take_error();
  return std::string(kReleaseDescriptorKey) + ": version " + label + ", " + key + " (" +
         std::to_string(published->size_bytes) + " bytes), signature " + key + ".sig";
}

}  // namespace frostmarch::operator_tool
