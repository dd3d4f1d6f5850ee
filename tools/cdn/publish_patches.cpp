#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/files.hpp"
#include "core/strict_json.hpp"
#include "object_files.hpp"
#include "patches/remote_version.hpp"
#include "publish.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPatchListKey = "version.json";

struct PatchFile {
  fs::path source;
  std::string place;  // below the patch folder with '/' separators: the file's place in the game folder
};

Result<std::vector<PatchFile>> collect_patch_files(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return make_error(folder.string() + ": not a folder");
  std::vector<PatchFile> files;
  fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error)) continue;
    const std::string place = fs::relative(it->path(), folder, error).generic_string();
    if (!it->is_regular_file(error)) return make_error(it->path().string() + ": not a regular file");
    // The launcher counts an empty file as missing and would fetch it again on every run.
    if (it->file_size(error) == 0 && !error) return make_error(it->path().string() + ": is empty");
    files.push_back({it->path(), place});
  }
  if (error) return make_error(folder.string() + ": " + error.message());
  if (files.empty()) return make_error(folder.string() + ": holds no files to publish");
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.place < b.place; });
  return files;
}

// The existing list, checked with the launcher's own reader; a list the launcher cannot read is
// not silently replaced. A missing list starts empty.
Result<nlohmann::ordered_json> load_patch_list(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(file, error)) return nlohmann::ordered_json{{"versions", nlohmann::ordered_json::array()}};
  auto text = read_whole_file(file);
  if (!text) return make_error(file.string() + ": " + text.error());
  auto object = json::parse_object(*text);
  if (!object) return make_error(file.string() + ": " + object.error());
  if (auto list = RemoteVersion::read(*object); !list) return make_error(file.string() + ": " + list.error());
  return nlohmann::ordered_json::parse(*text);
}

}  // namespace

Result<std::string> publish_patches(const CdnFolder& cdn, const fs::path& patch_folder, std::string_view label) {
  const std::string prefix = "patches/" + std::string(label);
  if (auto checked = check_object_key(prefix); !checked || label.find('/') != std::string_view::npos)
    return make_error("the release label \"" + std::string(label) +
                      "\" may only hold letters, digits, '.', '_' and '-'");
  auto files = collect_patch_files(patch_folder);
  if (!files) return std::move(files).take_error();

  const fs::path list_file = cdn.object_path(kPatchListKey);
  auto list = load_patch_list(list_file);
  if (!list) return std::move(list).take_error();
  auto& versions = list.value()["versions"];
  for (const auto& release : versions)
    if (release["version"] == label)
      return make_error(list_file.string() + ": release \"" + std::string(label) + "\" is already published");

  for (const auto& file : *files)
    if (auto checked = check_object_key(prefix + "/" + file.place); !checked) return std::move(checked).take_error();

  nlohmann::ordered_json release{{"version", label}, {"files", nlohmann::ordered_json::array()}};
  std::string report;
  for (const auto& file : *files) {
    const std::string key = prefix + "/" + file.place;
    auto published = publish_file(file.source, cdn.object_path(key));
    if (!published) return std::move(published).take_error();
    release["files"].push_back({{"name", key}, {"dest", file.place}});
    report += key + " -> " + file.place + "\n";
  }
  versions.insert(versions.begin(), std::move(release));
  if (auto written = write_document(list_file, list->dump(2) + "\n"); !written) return std::move(written).take_error();
  return report + std::string(kPatchListKey) + ": release " + std::string(label) + " first of " +
         std::to_string(versions.size());
}

}  // namespace frostmarch::operator_tool
