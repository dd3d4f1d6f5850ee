/*
 * Works out where a patch belongs below the game folder and whether it still has to be fetched. An
 * explicit destination is taken as given; otherwise the path is Data/, a locale folder when the
 * name calls for one, and the last component of the name. The result is then appended piece by
 * piece, so either separator works on every platform.
 */
#include "patches/destination.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/files.hpp"

namespace frostmarch {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string_view> split_components(std::string_view text) {
  std::vector<std::string_view> components;
  while (!text.empty()) {
    const auto end = std::find_if(text.begin(), text.end(), is_separator);
    const auto length = static_cast<std::size_t>(end - text.begin());
    if (length > 0) components.push_back(text.substr(0, length));
    // Drops the component and the separator after it; the last component may have none, and min
    // keeps the cut within the text.
    text.remove_prefix(std::min(length + 1, text.size()));
  }
  return components;
}

// Appends each component of a relative path written with either separator.
void append_relative(std::filesystem::path& base, std::string_view relative) {
  // A leading separator yields no component, so "/Data/x.MPQ" lands below base; appended whole, a
  // rooted path would replace it.
  for (std::string_view component : split_components(relative)) base /= utf8_path(component);
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

// The locale folder of a name such as client/enGB/patch-enGB-4.MPQ: its second '/'-piece.
std::string_view locale_folder(std::string_view name) {
  const auto first = name.find('/');
  if (first == std::string_view::npos) return "enUS";
  std::string_view rest = name.substr(first + 1);
  return rest.substr(0, rest.find('/'));
}

}  // namespace

std::string patch_destination_below(std::string_view name, const std::optional<std::string>& dest) {
  if (dest) return *dest;
  const auto components = split_components(name);
  const std::string_view file_part = components.empty() ? std::string_view{} : components.back();
  std::string below = "Data/";
  // This match ignores case, while the enUS and enGB tests below do not. So
  // client/enGB/patch-enGB-4.MPQ gives Data/enGB/patch-enGB-4.MPQ, and patch-4.MPQ gives
  // Data/patch-4.MPQ.
  if (ascii_lower(name).find("locale-enus") != std::string::npos) {
    below += "enUS/";
  } else if (name.find("enUS") != std::string_view::npos || name.find("enGB") != std::string_view::npos) {
    below += std::string(locale_folder(name)) + "/";
  }
  return below + std::string(file_part);
}

std::filesystem::path resolve_patch_destination(const std::filesystem::path& game_folder, std::string_view name,
                                                const std::optional<std::string>& dest) {
  std::filesystem::path result = game_folder;
  append_relative(result, patch_destination_below(name, dest));
  return result;
}

// An empty file counts as missing, and so does one whose status or size cannot be read. A
// directory counts as present, and the content of a file is not looked at.
bool needs_download(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return true;
  if (std::filesystem::is_directory(status)) return false;
  const auto size = std::filesystem::file_size(path, error);
  return error || size == 0;
}

}  // namespace frostmarch
