#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "core/files.hpp"
#include "core/portable_path.hpp"
#include "core/strict_json.hpp"
#include "object_files.hpp"
#include "patches/destination.hpp"
#include "patches/remote_version.hpp"
#include "publish.hpp"
#include "release_deltas.hpp"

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

// Top-level folders of a game folder that a patch release may fill.
constexpr std::string_view kGameFolderTops[] = {"data", "interface", "wtf"};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The one folder every file lies in, when that folder is not a part of a game folder: the operator
// most likely packed the release inside a folder of its own (patch-6/Data/patch-6.MPQ).
std::optional<std::string> wrapper_folder(const std::vector<PatchFile>& files) {
  std::optional<std::string> top;
  for (const auto& file : files) {
    const auto slash = file.place.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string first = file.place.substr(0, slash);
    if (top && *top != first) return std::nullopt;
    top = first;
  }
  if (!top || std::find(std::begin(kGameFolderTops), std::end(kGameFolderTops), lower(*top)) != std::end(kGameFolderTops))
    return std::nullopt;
  return top;
}

std::optional<std::string> dest_of(const nlohmann::ordered_json& entry) {
  if (entry.contains("dest") && entry["dest"].is_string()) return entry["dest"].get<std::string>();
  return std::nullopt;
}

// A listed file's place in the game folder, compared without regard to case as Windows does.
std::string place_of(const nlohmann::ordered_json& entry) {
  return lower(resolve_patch_destination("", entry["name"].get<std::string>(), dest_of(entry)).generic_string());
}

std::string place_of(const PatchFile& file) {
  return lower(resolve_patch_destination("", file.place, file.place).generic_string());
}

// The previous release's entry for the file's place, if it had one.
const nlohmann::ordered_json* previous_entry(const nlohmann::ordered_json* previous, const PatchFile& file) {
  if (!previous || !previous->contains("files")) return nullptr;
  const std::string place = place_of(file);
  for (const auto& entry : (*previous)["files"])
    if (place_of(entry) == place) return &entry;
  return nullptr;
}

// Entries of the previous release whose place the new release's files do not fill. Launchers only
// install the newest release, so a player who starts afresh would never get them.
std::vector<nlohmann::ordered_json> dropped_entries(const nlohmann::ordered_json& previous,
                                                    const std::vector<PatchFile>& files) {
  std::vector<std::string> places;
  for (const auto& file : files) places.push_back(place_of(file));
  std::vector<nlohmann::ordered_json> dropped;
  for (const auto& entry : previous["files"])
    if (std::find(places.begin(), places.end(), place_of(entry)) == places.end()) dropped.push_back(entry);
  return dropped;
}

// The places of the new release, in its list order (carried entries first), judged as launchers
// judge them: each one a name every system keeps as written, and no two differing only in letter case. Asked of
// the folder's files before the list is read, and again once the carried entries are known.
Status check_places(const std::vector<nlohmann::ordered_json>& carried, const std::vector<PatchFile>& files) {
  const std::string refused = "; launchers refuse it, so rename it";
  CaseTwins twins;
  auto check = [&](const std::string& what, const std::string& place) -> Status {
    if (auto portable = check_portable_path(place); !portable)
      return make_error(what + ": its place \"" + place + "\" is refused: " + portable.error() + refused);
    if (auto earlier = twins.add(place))
      return make_error(what + ": its place \"" + place + "\" is the same file as \"" + *earlier +
                        "\" on Windows, where letter case does not tell files apart" + refused);
    return {};
  };
  for (const auto& entry : carried) {
    const std::string name = entry["name"].get<std::string>();
    if (auto checked = check("\"" + name + "\" (kept from the previous release)", patch_destination_below(name, dest_of(entry)));
        !checked)
      return checked;
  }
  for (const auto& file : files)
    if (auto checked = check(file.source.string(), file.place); !checked) return checked;
  return {};
}

std::string listed_names(const std::vector<nlohmann::ordered_json>& entries) {
  std::string names;
  for (const auto& entry : entries) names += "\n  " + entry["name"].get<std::string>();
  return names;
}

// The objects a listed file points at: its own and those of its deltas.
std::vector<std::string> object_keys(const nlohmann::ordered_json& entry) {
  std::vector<std::string> keys{entry["name"].get<std::string>()};
  if (entry.contains("deltas") && entry["deltas"].is_array())
    for (const auto& delta : entry["deltas"])
      if (delta.is_object() && delta.contains("name") && delta["name"].is_string())
        keys.push_back(delta["name"].get<std::string>());
  return keys;
}

// Removes the files below `folder` whose keys `named` lacks, and then the folders left empty.
void remove_unnamed_objects(const fs::path& folder, const fs::path& base, const std::set<std::string>& named) {
  std::error_code error;
  std::vector<fs::path> folders{folder};
  std::vector<fs::path> unnamed;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory(error)) {
      folders.push_back(it->path());
    } else if (!named.contains(it->path().lexically_relative(base).generic_string())) {
      unnamed.push_back(it->path());
    }
  }
  std::error_code ignored;
  for (const auto& file : unnamed) fs::remove(file, ignored);
  // Deepest first: in reverse, a folder comes after every folder inside it.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (fs::is_empty(*it, ignored) && !ignored) fs::remove(*it, ignored);
}

}  // namespace

Result<Report> publish_patches(const CdnFolder& cdn, const fs::path& patch_folder, std::string_view label,
                               const PatchReleaseOptions& options) {
  const std::string prefix = "patches/" + std::string(label);
  if (auto checked = check_object_key(prefix); !checked || label.find('/') != std::string_view::npos)
    return make_error("the release label \"" + std::string(label) +
                      "\" may only hold letters, digits, '.', '_' and '-'");
  auto files = collect_patch_files(patch_folder);
  if (!files) return std::move(files).take_error();
  std::vector<std::string> warnings;
  if (const auto wrapper = wrapper_folder(*files); wrapper && !options.keep_wrapper) {
    if (!options.strip_wrapper)
      return make_error("every file lies in the folder \"" + *wrapper + "\", so players would get " + *wrapper +
                        "/... in their game folder; publish its content with --strip-wrapper (or --keep-wrapper "
                        "if the game needs that folder)");
    for (auto& file : files.value()) file.place.erase(0, wrapper->size() + 1);
    warnings.push_back("published the content of \"" + *wrapper + "\" (its folder name stripped)");
  }

  if (auto checked = check_places({}, *files); !checked) return std::move(checked).take_error();
  for (const auto& file : *files)
    if (auto checked = check_object_key(prefix + "/" + file.place); !checked) return std::move(checked).take_error();

  const fs::path list_file = cdn.object_path(kPatchListKey);
  auto list = load_patch_list(list_file);
  if (!list) return std::move(list).take_error();
  auto& versions = list.value()["versions"];
  for (const auto& release : versions)
    if (release["version"] == label)
      return make_error(list_file.string() + ": release \"" + std::string(label) + "\" is already published");

  std::vector<nlohmann::ordered_json> carried;
  const nlohmann::ordered_json* previous = nullptr;
  if (!versions.empty()) {
    previous = &versions.front();
    auto dropped = dropped_entries(versions.front(), *files);
    if (!dropped.empty() && !options.carry_forward && !options.drop)
      return make_error("release " + std::string(label) + " lacks files of release " +
                        versions.front()["version"].get<std::string>() + ", and launchers install only the newest "
                        "release, so players starting afresh would never get them:" + listed_names(dropped) +
                        "\nkeep them in the new release with --carry-forward, or leave them out with --drop");
    if (!dropped.empty() && options.carry_forward) carried = std::move(dropped);
    else if (!dropped.empty()) warnings.push_back("left out of the new release:" + listed_names(dropped));
  }
  if (!carried.empty())
    if (auto checked = check_places(carried, *files); !checked) return std::move(checked).take_error();

  nlohmann::ordered_json release{{"version", label}, {"files", nlohmann::ordered_json::array()}};
  std::string summary;
  for (const auto& entry : carried) {
    release["files"].push_back(entry);
    summary += entry["name"].get<std::string>() + " (kept from the previous release)\n";
  }
  for (const auto& file : *files) {
    const std::string key = prefix + "/" + file.place;
    auto published = publish_file(file.source, cdn.object_path(key));
    if (!published) return std::move(published).take_error();
    nlohmann::ordered_json entry{
        {"name", key}, {"dest", file.place}, {"size", published->size_bytes}, {"sha256", published->sha256}};
    summary += key + " -> " + file.place + "\n";
    if (const auto* before = previous_entry(previous, file); before && options.deltas) {
      auto delta = publish_delta(cdn, *before, key, *published);
      if (!delta) return std::move(delta).take_error();
      if (delta->listed) entry["deltas"] = nlohmann::ordered_json::array({*delta->listed});
      if (delta->warn) warnings.push_back(key + ": " + delta->note);
      else if (!delta->note.empty()) summary += "  " + delta->note + "\n";
    }
    release["files"].push_back(std::move(entry));
  }
  versions.insert(versions.begin(), std::move(release));
  if (auto written = write_document(list_file, list->dump(2) + "\n"); !written) return std::move(written).take_error();
  Report report(summary + std::string(kPatchListKey) + ": release " + std::string(label) + " first of " +
                std::to_string(versions.size()));
  report.warnings = std::move(warnings);
  return report;
}

Result<Report> withdraw_patches(const CdnFolder& cdn, std::string_view label) {
  const fs::path list_file = cdn.object_path(kPatchListKey);
  if (!metadata_readable(list_file)) return make_error(list_file.string() + ": no patch release is published");
  auto list = load_patch_list(list_file);
  if (!list) return std::move(list).take_error();
  auto& versions = list.value()["versions"];
  const auto withdrawn = std::find_if(versions.begin(), versions.end(),
                                      [&](const auto& release) { return release["version"] == label; });
  if (withdrawn == versions.end())
    return make_error(list_file.string() + ": no release \"" + std::string(label) + "\" is published");
  const bool was_newest = withdrawn == versions.begin();
  const nlohmann::ordered_json release = *withdrawn;
  versions.erase(withdrawn);

  // Objects that no remaining release names go too, and so does anything else left in the
  // release's folder; a carried-forward file and the deltas on its entry stay with the releases
  // that still list them.
  std::set<std::string> still_named;
  for (const auto& other : versions)
    for (const auto& entry : other["files"])
      for (auto& key : object_keys(entry)) still_named.insert(std::move(key));
  if (auto written = write_document(list_file, list->dump(2) + "\n"); !written) return std::move(written).take_error();
  std::string removed;
  for (const auto& entry : release["files"]) {
    for (const auto& key : object_keys(entry)) {
      if (still_named.contains(key) || !check_object_key(key)) continue;
      std::error_code error;
      if (fs::remove(cdn.object_path(key), error)) removed += key + " removed\n";
    }
  }
  remove_unnamed_objects(cdn.object_path("patches/" + std::string(label)), cdn.base(), still_named);

  Report report(removed + std::string(kPatchListKey) + ": release " + std::string(label) + " withdrawn, " +
                (versions.empty() ? std::string("no release left")
                                  : "newest now " + versions.front()["version"].get<std::string>()));
  if (!removed.empty()) report.warnings.push_back("delete the removed objects from the bucket as well (mc rm, or mc mirror --remove)");
  if (was_newest)
    report.warnings.push_back("players who installed " + std::string(label) +
                              " keep its files: launchers never delete game files");
  return report;
}

}  // namespace frostmarch::operator_tool
