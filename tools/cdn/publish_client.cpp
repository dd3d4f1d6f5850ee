/*
 * Publishes the client archive in two steps: the archive is copied into the CDN folder, then a
 * small JSON descriptor naming it is written. The checks on the archive and on both keys run
 * before the copy, so a refused call writes nothing. The descriptor's size and SHA-256 are those
 * publish_file returns, and a failed copy leaves the descriptor untouched.
 */
#include <array>
#include <fstream>
#include <nlohmann/json.hpp>

#include "archive/entry_names_check.hpp"
#include "archive/zip_archive.hpp"
#include "object_files.hpp"
#include "publish.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;

namespace {

// A ZIP archive starts with a local file header, or with the end record when it has no entries.
bool looks_like_zip(const fs::path& file) {
  // A file that is shorter than four bytes or cannot be opened gives a smaller gcount, so the
  // answer is false.
  std::array<char, 4> magic{};
  std::ifstream in(file, std::ios::binary);
  in.read(magic.data(), magic.size());
  return in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' &&
         ((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6));
}

}  // namespace

Result<std::string> publish_client(const CdnFolder& cdn, const fs::path& archive, std::string_view descriptor_key,
                                   const std::optional<std::string>& archive_key) {
  std::error_code error;
  if (!fs::is_regular_file(archive, error)) return make_error(archive.string() + ": not a file");
  if (!looks_like_zip(archive)) return make_error(archive.string() + ": not a ZIP archive");
  // Launchers refuse an archive naming a file that would not be the same on every system.
  auto zip = zip::Archive::open(archive);
  if (!zip) return make_error(archive.string() + ": " + zip.error());
  if (auto names = check_entry_names(*zip); !names)
    return make_error(archive.string() + ": " + names.error() + "; launchers refuse such an archive, so rename the entry");
  // Only the file name enters the default key: /srv/in/game.zip becomes client/game.zip.
  const std::string key = archive_key.value_or("client/" + archive.filename().string());
  if (auto checked = check_object_key(key); !checked) return std::move(checked).take_error();
  if (auto checked = check_object_key(descriptor_key); !checked) return std::move(checked).take_error();
  // With one shared key the descriptor would be written over the archive just copied.
  if (key == descriptor_key) return make_error("the archive and its descriptor cannot share the key " + key);

  auto published = publish_file(archive, cdn.object_path(key));
  if (!published) return std::move(published).take_error();

  // ordered_json keeps the members in the order they are added; plain nlohmann::json would sort
  // them by name.
  nlohmann::ordered_json descriptor;
  descriptor["file"] = key;
  descriptor["sizeBytes"] = published->size_bytes;
  descriptor["sha256"] = published->sha256;
  if (auto written = write_document(cdn.object_path(descriptor_key), descriptor.dump(2) + "\n"); !written)
    return std::move(written).take_error();
  return std::string(descriptor_key) + ": " + key + ", " + std::to_string(published->size_bytes) + " bytes, sha256 " +
         published->sha256;
}

}  // namespace frostmarch::operator_tool
