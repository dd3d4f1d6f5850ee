#include "patches/digest_memo.hpp"

#include <algorithm>
#include <span>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/game_folder.hpp"
#include "core/files.hpp"
#include "core/strict_json.hpp"
#include "platform/binary_file.hpp"
#include "platform/file_digest.hpp"
#include "platform/file_replace.hpp"

namespace frostmarch {
namespace {

// Raised when the layout of the file changes: a memo of another format is then passed over.
constexpr int kFormat = 1;
// A release lists some dozens of files, about 150 bytes each here; anything larger is not ours.
constexpr std::size_t kLargestMemoBytes = 1024 * 1024;

struct Stamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
};

std::optional<Stamp> stamp_of(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error) return std::nullopt;
  const auto modified = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  return Stamp{size, static_cast<std::int64_t>(modified.time_since_epoch().count())};
}

bool is_lower_hex_digest(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// At most kLargestMemoBytes of the file; nothing when it is missing, unreadable or larger.
std::optional<std::string> read_bounded(const std::filesystem::path& path) {
  auto file = InputFile::open(path);
  if (!file) return std::nullopt;
  std::string text(kLargestMemoBytes + 1, '\0');
  auto read = file->read(std::span(text.data(), text.size()));
  if (!read || *read > kLargestMemoBytes) return std::nullopt;
  text.resize(*read);
  return text;
}

}  // namespace

std::filesystem::path digest_memo_path(const std::filesystem::path& game_folder) {
  return client_download_folder(game_folder) / "patch-digests.json";
}

DigestMemo DigestMemo::read_anew(const std::filesystem::path& game_folder) { return DigestMemo(game_folder); }

DigestMemo DigestMemo::load(const std::filesystem::path& game_folder) {
  DigestMemo memo(game_folder);
  const auto text = read_bounded(digest_memo_path(game_folder));
  if (!text) return memo;
  auto object = json::parse_object(*text);
  if (!object) return memo;
  const nlohmann::json document = object->to_json();
  const auto format = document.find("format");
  const auto files = document.find("files");
  if (format == document.end() || *format != kFormat || files == document.end() || !files->is_object()) return memo;
  for (const auto& [key, entry] : files->items()) {
    if (!entry.is_object()) continue;
    const auto size = entry.find("size");
    const auto modified = entry.find("modified");
    const auto sha256 = entry.find("sha256");
    if (size == entry.end() || !size->is_number_unsigned() || modified == entry.end() || !modified->is_number_integer() ||
        sha256 == entry.end() || !sha256->is_string() || !is_lower_hex_digest(sha256->get<std::string>())) {
      continue;
    }
    memo.remembered_[key] = {size->get<std::uint64_t>(), modified->get<std::int64_t>(), sha256->get<std::string>()};
  }
  return memo;
}

std::string DigestMemo::key_of(const std::filesystem::path& file) const {
  const auto relative = file.lexically_normal().lexically_relative(game_folder_.lexically_normal());
  return utf8_text(relative.empty() ? file : relative);
}

std::optional<std::string> DigestMemo::sha256_of(const std::filesystem::path& file) {
  const std::string key = key_of(file);
  // Taken before the bytes are read: a change while they are read gives the file a newer time, so
  // a digest of mixed bytes is never taken for the file's.
  const auto stamp = stamp_of(file);
  if (stamp) {
    // What this run read or received comes first: asked twice, a file is read once.
    for (const auto* known : {&used_, &remembered_}) {
      const auto entry = known->find(key);
      if (entry != known->end() && entry->second.size == stamp->size && entry->second.modified == stamp->modified) {
        const Entry same = entry->second;
        used_[key] = same;
        return same.sha256;
      }
    }
  }
  auto digest = sha256_file_hex(file);
  if (!digest) return std::nullopt;
  if (stamp) {
    used_[key] = {stamp->size, stamp->modified, *digest};
    changed_ = true;
  }
  return std::move(digest).value();
}

void DigestMemo::remember(const std::filesystem::path& file, std::string sha256) {
  const auto stamp = stamp_of(file);
  if (!stamp) return;
  used_[key_of(file)] = {stamp->size, stamp->modified, std::move(sha256)};
  changed_ = true;
}

void DigestMemo::save() const {
  if (!changed_) return;
  nlohmann::json files = nlohmann::json::object();
  for (const auto& [key, entry] : used_) {
    files[key] = {{"modified", entry.modified}, {"sha256", entry.sha256}, {"size", entry.size}};
  }
  const nlohmann::json document = {{"files", std::move(files)}, {"format", kFormat}};
  const auto path = digest_memo_path(game_folder_);
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  (void)replace_file(path, document.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace frostmarch
