#include "selfupdate/release_identity.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "build_config.hpp"
#include "platform/binary_file.hpp"

namespace frostmarch {
namespace {

constexpr std::string_view kMarkPrefix = "frostmarch-release-identity/1\n";
// Longest marked text read after its prefix: three short lines.
constexpr std::size_t kMaxMarkBytes = 1024;
constexpr std::size_t kReadBlockBytes = 1 << 20;

// The three lines after the prefix; nullopt unless all three are there, in order, each ended by a
// newline. Text after them (the string's terminator, other data) is ignored.
std::optional<ReleaseIdentity> parse_mark_body(std::string_view body) {
  ReleaseIdentity identity;
  const std::pair<std::string_view, std::string*> fields[] = {
      {"app=", &identity.app_id}, {"version=", &identity.version}, {"key=", &identity.update_public_key}};
  for (const auto& [name, value] : fields) {
    if (body.substr(0, name.size()) != name) return std::nullopt;
    const std::size_t end = body.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    *value = std::string(body.substr(name.size(), end - name.size()));
    if (value->find('\0') != std::string::npos) return std::nullopt;
    body.remove_prefix(end + 1);
  }
  return identity;
}

}  // namespace

const ReleaseIdentity& this_build_release_identity() {
  static const ReleaseIdentity identity =
      parse_mark_body(std::string_view(build::kReleaseIdentityMark).substr(kMarkPrefix.size())).value();
  return identity;
}

std::string release_identity_mark(const ReleaseIdentity& identity) {
  return std::string(kMarkPrefix) + "app=" + identity.app_id + "\nversion=" + identity.version +
         "\nkey=" + identity.update_public_key + "\n";
}

Result<ReleaseIdentity> read_release_identity(const std::filesystem::path& program) {
  auto file = InputFile::open(program);
  if (!file) return make_error(program.string() + ": " + file.error());
  // A window of the file: each block is appended to the tail of the one before it, long enough to
  // hold a marked text that starts near that block's end.
  std::vector<char> block(kReadBlockBytes);
  std::string window;
  const std::size_t keep = kMarkPrefix.size() + kMaxMarkBytes;
  for (;;) {
    auto n = file->read(block);
    if (!n) return make_error(program.string() + ": " + n.error());
    const bool at_end = *n < block.size();
    window.append(block.data(), *n);
    for (std::size_t at = window.find(kMarkPrefix); at != std::string::npos;
         at = window.find(kMarkPrefix, at + 1)) {
      const std::size_t body_start = at + kMarkPrefix.size();
      // A marked text cut off by the window's end is looked at again with the next block.
      if (!at_end && window.size() - body_start < kMaxMarkBytes) break;
      if (auto identity = parse_mark_body(std::string_view(window).substr(body_start, kMaxMarkBytes))) return *identity;
    }
    if (at_end) break;
    if (window.size() > keep) window.erase(0, window.size() - keep);
  }
  return make_error(program.string() +
                    ": no launcher identity found in it; publish the wow-frostmarch-launcher program of a release build");
}

}  // namespace frostmarch
