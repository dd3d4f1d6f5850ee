/*
 * Converts between manifest.json and the Manifest record. Reading passes the text through UTF-8,
 * JSON and key checks in turn, and a failure at any of them yields an empty record instead of an
 * error. Writing builds the text first and then hands it to replace_file, whose status goes back
 * to the caller.
 */
#include "patches/manifest.hpp"

#include <nlohmann/json.hpp>

#include "core/files.hpp"
#include "core/strict_json.hpp"
#include "core/utf8.hpp"
#include "platform/file_replace.hpp"

namespace frostmarch {
namespace {

constexpr const char* kManifestName = "manifest.json";

std::optional<Manifest> parse_manifest(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  auto object = json::parse_object(text);
  if (!object) return std::nullopt;
  auto version = object->optional_string("version");
  auto last_update = object->optional_string("last_update");
  auto files = object->optional_string_map("files");
  // An absent key becomes an empty value below, but one that fails to read rejects the whole
  // record, so nothing is half loaded.
  if (!version || !last_update || !files) return std::nullopt;
  return Manifest{version->value_or(""), last_update->value_or(""), files->value_or(std::map<std::string, std::string>{})};
}

}  // namespace

Manifest load_manifest(const std::filesystem::path& game_folder) {
  const auto text = read_whole_file(game_folder / kManifestName);
  if (!text) return {};
  return parse_manifest(*text).value_or(Manifest{});
}

std::string manifest_text(const Manifest& manifest) {
  nlohmann::ordered_json document;
  document["version"] = manifest.version;
  document["last_update"] = manifest.last_update;
  document["files"] = nlohmann::ordered_json::object();
  for (const auto& [name, state] : manifest.files) document["files"][name] = state;
  // With the replace handler, a name holding invalid UTF-8 is written with U+FFFD instead of
  // making dump throw.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Status save_manifest(const std::filesystem::path& game_folder, const Manifest& manifest) {
  return replace_file(game_folder / kManifestName, manifest_text(manifest));
}

}  // namespace frostmarch
