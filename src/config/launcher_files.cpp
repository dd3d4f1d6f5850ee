/*
 * Tells the launcher's own files from the game's by name alone, without touching the disk. A path
 * is normalised, split and lower-cased once, then tried against exact names, one folder and a set
 * of name endings. The tables hold lower-case text because they are compared with the folded
 * components.
 */
#include "config/launcher_files.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace frostmarch {
namespace {

constexpr std::array<std::string_view, 9> kTopLevelFiles = {
    "wow-frostmarch-launcher", "wow-frostmarch-launcher.exe", "frostmarch-cli",   "frostmarch-cli.exe",
    "wow-frostmarch-launcher-new.exe", "launcher-update.bat", "launcher-update-failed.txt",
    "config.json", "manifest.json",
};

constexpr std::array<std::string_view, 4> kReceivingSuffixes = {".part", ".resume", ".segments",
                                                                ".frostmarch-unpacking"};

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

bool is_launcher_file(const std::filesystem::path& relative) {
  std::vector<std::string> components;
  // Normalising first makes Data/../Config.json the single component config.json, so that it
  // matches the top-level names.
  for (const auto& component : relative.lexically_normal()) {
    std::string text = ascii_lower(component.generic_string());
    if (!text.empty() && text != "/" && text != ".") components.push_back(std::move(text));
  }
  if (components.empty()) return false;
  // These names count only directly below the game folder: Data/config.json has two components and
  // is not matched here.
  if (components.size() == 1 && std::ranges::find(kTopLevelFiles, components.front()) != kTopLevelFiles.end()) {
    return true;
  }
  if (components.size() >= 2 && components[0] == "cache" && components[1] == "wl") return true;
  const std::string& name = components.back();
  if (name.find(".tmp-") != std::string::npos) return true;
  return std::ranges::any_of(kReceivingSuffixes, [&](std::string_view suffix) { return name.ends_with(suffix); });
}

}  // namespace frostmarch
