#include "client_install/entry_file.hpp"

#include <system_error>

#include "platform/binary_file.hpp"

namespace frostmarch {
namespace {

// Beside the target, in the same folder, so that the rename into place cannot cross file systems.
std::filesystem::path unpacking_name(const std::filesystem::path& target) {
  return target.parent_path() / (target.filename().string() + ".frostmarch-unpacking");
}

}  // namespace

std::optional<EntryFileFailure> write_entry_file(zip::EntryReader& reader, const std::filesystem::path& target,
                                                 std::vector<char>& buffer) {
  const auto temporary = unpacking_name(target);
  auto fail = [&](bool archive_damaged, std::string text) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return EntryFileFailure{archive_damaged, std::move(text)};
  };
  auto file = OutputFile::create(temporary);
  if (!file) return fail(false, file.error());
  for (;;) {
    auto n = reader.read(buffer);
    if (!n) return fail(true, n.error());
    if (*n == 0) break;
    if (auto written = file->write(std::span(buffer.data(), *n)); !written) return fail(false, written.error());
  }
  if (auto closed = file->close(); !closed) return fail(false, closed.error());
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) return fail(false, error.message());
  return std::nullopt;
}

}  // namespace frostmarch
