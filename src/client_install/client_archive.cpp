#include "client_install/client_archive.hpp"

#include <system_error>
#include <vector>

#include "platform/binary_file.hpp"
#include "client_install/client_files.hpp"
#include "archive/entry_path.hpp"
#include "platform/file_digest.hpp"
#include "archive/zip_archive.hpp"

namespace frostmarch {
namespace {

// One buffer carries every entry from the archive to its file.
constexpr std::size_t kCopyBufferBytes = 1024 * 1024;

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void send_progress(EventSink& events, std::size_t current, std::size_t total) {
  (void)emit_event(events, "client-extract-progress",
                   {{"currentEntry", current}, {"phase", "unpacking"}, {"totalEntries", total}});
}

Status copy_entry(zip::EntryReader& reader, const std::filesystem::path& target, std::vector<char>& buffer) {
  auto file = OutputFile::create(target);
  if (!file) return std::move(file).take_error();
  for (;;) {
    auto n = reader.read(buffer);
    if (!n) return std::move(n).take_error();
    if (*n == 0) return file->close();
    if (auto written = file->write(std::span(buffer.data(), *n)); !written) return written;
  }
}

}  // namespace

Status verify_client_archive(const std::filesystem::path& game_folder, const std::string& expected,
                             const std::optional<std::string>& known_digest) {
  const auto archive = client_archive_path(game_folder);
  std::string digest;
  if (known_digest) {
    digest = *known_digest;
  } else {
    auto computed = sha256_file_hex(archive);
    if (!computed) return std::move(computed).take_error();
    digest = std::move(computed).value();
  }
  // Only ASCII letters can equal a hexadecimal digest, so ASCII lower-casing decides alike.
  if (ascii_lower(expected) == digest) return {};
  std::error_code ignored;
  std::filesystem::remove(archive, ignored);
  return make_error("Client zip SHA256 mismatch: expected " + expected + " got " + digest);
}

Status extract_client_archive(const std::filesystem::path& game_folder, EventSink& events) {
  auto archive = zip::Archive::open(client_archive_path(game_folder));
  if (!archive) return std::move(archive).take_error();
  const std::size_t total = archive->size();
  send_progress(events, 0, total);
  std::vector<char> buffer(kCopyBufferBytes);

  for (std::size_t i = 0; i < total; ++i) {
    auto reader = archive->open_entry(i);
    if (!reader) return std::move(reader).take_error();
    const zip::Entry& entry = archive->entry(i);
    if (auto relative = entry_relative_path(entry.name)) {
      const auto target = game_folder / *relative;
      std::error_code ignored;
      if (entry.is_folder()) {
        if (stays_inside(game_folder, target)) std::filesystem::create_directories(target, ignored);
      } else {
        // Checked before any folder is made: a link on the way must not carry folders outside either.
        if (!stays_inside(game_folder, target)) {
          return make_error("Refusing to write " + entry.name + ": a link leads it outside the game folder");
        }
        std::filesystem::create_directories(target.parent_path(), ignored);
        if (auto copied = copy_entry(reader.value(), target, buffer); !copied) return copied;
      }
    }
    send_progress(events, i + 1, total);
  }
  return {};
}

}  // namespace frostmarch
