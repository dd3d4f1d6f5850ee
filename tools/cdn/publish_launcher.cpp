#include <chrono>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "build_config.hpp"
#include "object_files.hpp"
#include "publish.hpp"
#include "release_signing.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReleaseDescriptorKey = "launcher/latest.json";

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
  if (auto checked = check_launcher_version(label); !checked) return std::move(checked).take_error();
  std::error_code error;
  if (!fs::is_regular_file(executable, error)) return make_error(executable.string() + ": not a file");
  const std::string key = "launcher/" + label + "/" + executable.filename().string();
  if (auto checked = check_object_key(key); !checked) return std::move(checked).take_error();
  auto signer = ReleaseSigner::load(private_key_file);
  if (!signer) return std::move(signer).take_error();

  const fs::path published_path = cdn.object_path(key);
  auto published = publish_file(executable, published_path);
  if (!published) return std::move(published).take_error();
  auto signature =
      signer->sign(published_path, ReleaseStatement{build::kAppId, label, published->size_bytes, published->sha256});
  if (!signature) return std::move(signature).take_error();

  nlohmann::ordered_json descriptor{{"version", label}, {"file", key}, {"releaseDate", today_utc()}};
  if (auto written = write_document(cdn.object_path(kReleaseDescriptorKey), descriptor.dump(2) + "\n"); !written)
    return std::move(written).take_error();
  return std::string(kReleaseDescriptorKey) + ": version " + label + ", " + key + " (" +
         std::to_string(published->size_bytes) + " bytes), signed statement " + key + ".sig";
}

}  // namespace frostmarch::operator_tool
