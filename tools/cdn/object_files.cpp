/*
 * Puts files in place so that their final name appears only with the whole content behind it.
 * publish_file streams a source through a fixed buffer and hashes it on the way, write_document
 * hands a text to replace_file, and create_new_file refuses a name that is taken. publish_file and
 * create_new_file build the content in a .tmp file in the target's own folder and give it the
 * final name as a late step.
 */
#include "object_files.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>
#include <system_error>

#include "core/sha256.hpp"
#include "platform/file_replace.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;

Error file_error(const fs::path& path, const std::string& what) { return make_error(path.string() + ": " + what); }

Status make_parent(const fs::path& dest) {
  std::error_code error;
  // A bare file name such as key.pem has an empty parent path, so there is no folder to create.
  if (!dest.parent_path().empty()) fs::create_directories(dest.parent_path(), error);
  if (error) return file_error(dest.parent_path(), error.message());
  return {};
}

fs::path temporary_beside(const fs::path& dest) {
  fs::path temp = dest;
  temp += ".tmp";
  return temp;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

Result<PublishedFile> publish_file(const fs::path& source, const fs::path& dest) {
  std::error_code error;
  // When both paths lead to one file, no temporary file is made or renamed. exists is asked first
  // because equivalent reports an error for a missing path.
  const bool in_place = fs::exists(dest, error) && fs::equivalent(source, dest, error);
  std::ifstream in(source, std::ios::binary);
  if (!in) return file_error(source, std::strerror(errno));

  const fs::path temp = temporary_beside(dest);
  std::ofstream out;
  if (!in_place) {
    if (auto made = make_parent(dest); !made) return std::move(made).take_error();
    out.open(temp, std::ios::binary | std::ios::trunc);
    if (!out) return file_error(temp, std::strerror(errno));
  }
  auto fail = [&](Error error) -> Result<PublishedFile> {
    if (!in_place) {
      out.close();
      remove_quietly(temp);
    }
    return error;
  };

  Sha256 hasher;
  PublishedFile published;
  std::string buffer(kChunkBytes, '\0');
  // The last read usually comes up short and ends the loop, yet its bytes count: 2.5 MiB arrives
  // as 1 MiB, 1 MiB and 0.5 MiB, all three hashed. An empty source leaves at count 0.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto count = static_cast<std::size_t>(in.gcount());
    if (count == 0) break;
    hasher.update(std::span<const char>(buffer.data(), count));
    published.size_bytes += count;
    if (!in_place && !out.write(buffer.data(), static_cast<std::streamsize>(count)))
      return fail(file_error(dest, "could not be written"));
  }
  // Reaching the end also sets the stream's fail flag, so bad() is what tells a real read error
  // from the normal end.
  if (in.bad()) return fail(file_error(source, "could not be read"));
  published.sha256 = hasher.finish_hex();
  if (in_place) return published;

  // Closing writes out what the stream still buffers, so its state is tested afterwards and before
  // the rename.
  out.close();
  if (!out) return fail(file_error(dest, "could not be written"));
  fs::permissions(temp, fs::status(source, error).permissions(), fs::perm_options::replace, error);
  fs::rename(temp, dest, error);
  if (error) return fail(file_error(dest, error.message()));
  return published;
}

Status write_document(const fs::path& dest, std::string_view content) {
  if (auto made = make_parent(dest); !made) return made;
  if (auto written = replace_file(dest, content); !written) return file_error(dest, written.error());
  return {};
}

Status create_new_file(const fs::path& dest, std::string_view content, fs::perms perms) {
  if (auto made = make_parent(dest); !made) return made;
  const fs::path temp = temporary_beside(dest);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return file_error(temp, std::strerror(errno));
    std::error_code error;
    fs::permissions(temp, perms, fs::perm_options::replace, error);
    if (!error) out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (error || !out) {
      remove_quietly(temp);
      return file_error(dest, error ? error.message() : "could not be written");
    }
  }
  // A hard link appears whole and, unlike a rename, never replaces an existing file.
  std::error_code error;
  fs::create_hard_link(temp, dest, error);
  // The link gave the content a second name, so removing the temporary one leaves dest intact;
  // after a failed link it clears up.
  remove_quietly(temp);
  if (error == std::errc::file_exists) return file_error(dest, "already exists; it is not overwritten");
  if (error) return file_error(dest, error.message());
  return {};
}

}  // namespace frostmarch::operator_tool
