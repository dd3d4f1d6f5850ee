/*
 * Keeps the kind of the downloaded client in a small text marker and reads it back. Writing and
 * reading share one marker path, and a doubtful read falls back to the full kind.
 */
#include "client_install/client_files.hpp"

#include <array>
#include <span>
#include <string>

#include "platform/binary_file.hpp"

namespace frostmarch {

std::string_view marker_text(DownloadKind kind) { return kind == DownloadKind::Test ? "test" : "full"; }

DownloadKind read_download_kind(const std::filesystem::path& game_folder) {
  auto file = InputFile::open(client_marker_path(game_folder));
  if (!file) return DownloadKind::Full;
  std::string text;
  std::array<char, 256> buffer;
  // One read may return less than the whole marker, so chunks are joined until a read gives 0
  // bytes.
  for (;;) {
    auto n = file->read(buffer);
    if (!n) return DownloadKind::Full;
    if (*n == 0) break;
    text.append(buffer.data(), *n);
    if (text.size() > 4096) return DownloadKind::Full;  // far too long to say "test"
  }
  const auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  // The two indices cannot cross, so a marker of white space alone leaves an empty word and counts
  // as full. " Test\n" is cut to "Test" and lowered to "test".
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  std::string word = text.substr(begin, end - begin);
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word == "test" ? DownloadKind::Test : DownloadKind::Full;
}

void write_download_kind(const std::filesystem::path& game_folder, DownloadKind kind) {
  auto file = OutputFile::create(client_marker_path(game_folder));
  if (!file) return;
  const std::string_view text = marker_text(kind);
  (void)file->write(std::span(text.data(), text.size()));
  (void)file->close();
}

}  // namespace frostmarch
