/*
 * Reads, creates and rewrites Config.wtf as lines of text. Parsing and rewriting share one line
 * splitter and one setting parser, so a line that the first reads as a screen setting is the line
 * the second replaces. Both functions that write check the values they are given first, create the
 * WTF folder if the file is missing, and then hand the complete new text to replace_file. Lines
 * that are not one of the four screen settings keep their content through a rewrite.
 */
#include "game/config_wtf.hpp"

#include <array>

#include "config/launcher_config.hpp"
#include "core/files.hpp"
#include "core/utf8.hpp"
#include "game/display_modes.hpp"
#include "game/game_file_value.hpp"
#include "platform/file_replace.hpp"
#include "core/system_failure.hpp"

namespace frostmarch {

namespace {

// Older Notepad saves Config.wtf with this UTF-8 byte-order mark in front of the first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Index i means the same setting here, in values_of and in the seen flags of rewrite_config_wtf,
// so a change of order must be made in both lists.
constexpr std::array<std::string_view, 4> kScreenKeys = {"gxResolution", "gxRefresh", "gxWindow", "gxMaximize"};

bool is_ascii_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_ascii_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_white_space(text.back())) text.remove_suffix(1);
  return text;
}

// Strips every quote at either end rather than one matching pair, so a value with its closing
// quote missing still reads correctly.
std::string_view trim_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

// Both views point into the line that was parsed and are valid only as long as its text.
struct SettingLine {
  std::string_view key;
  std::string_view value;
};

// A setting line is "SET" (any letter case), a blank, the key, white space and the value.
std::optional<SettingLine> parse_setting_line(std::string_view line) {
  std::string_view trimmed = trim(line);
  // The loop below reads four characters, so anything shorter has to leave here.
  if (trimmed.size() <= 3) return std::nullopt;
  for (std::size_t i = 0; i < 4; ++i) {
    char upper = trimmed[i] >= 'a' && trimmed[i] <= 'z' ? static_cast<char>(trimmed[i] - 'a' + 'A') : trimmed[i];
    // The fourth character must be a space; with a tab after SET the line is not taken as a
    // setting.
    if (upper != "SET "[i]) return std::nullopt;
  }
  std::string_view rest = trimmed.substr(4);
  // For SET gxWindow "1" the rest is gxWindow "1", the gap is at 8, the key is gxWindow and the
  // value is 1 without its quotes. A key with nothing after it has no gap and is no setting.
  std::size_t gap = rest.find_first_of(" \t\n\f\r");
  if (gap == std::string_view::npos) return std::nullopt;
  std::string_view key = trim(rest.substr(0, gap));
  // A second space after SET puts the gap at 0 and leaves the key empty.
  if (key.empty()) return std::nullopt;
  return SettingLine{key, trim_quotes(trim(rest.substr(gap)))};
}

std::string setting_line(std::string_view key, std::string_view value) {
  return "SET " + std::string(key) + " \"" + std::string(value) + "\"";
}

// The views borrow from the settings, which must outlive the array.
std::array<std::string_view, 4> values_of(const ScreenSettings& settings) {
  return {settings.resolution, settings.refresh, settings.window, settings.maximize};
}

}  // namespace

std::filesystem::path config_wtf_path(const std::filesystem::path& game_folder) {
  return game_folder / "WTF" / "Config.wtf";
}

// The lines are views into the text, so the caller keeps the text alive while using them.
std::vector<std::string_view> split_config_lines(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Only an unfinished last line ends the loop here. Text ending in LF runs empty instead and
    // gives no extra blank line, so repeated rewrites do not make the file grow.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

ConfigWtfSettings parse_config_wtf(std::string_view text) {
  ConfigWtfSettings settings;
  for (std::string_view line : split_config_lines(text)) {
    // When a key occurs twice, the later line wins.
    if (auto setting = parse_setting_line(line)) settings.insert_or_assign(std::string(setting->key), std::string(setting->value));
  }
  return settings;
}

// Values go between the quotes unescaped, so the realmlist has to be checked before it is passed
// in.
std::string default_config_wtf(std::string_view realmlist, ScreenSize screen) {
  const std::pair<std::string_view, std::string> lines[] = {
      {"locale", "enUS"},
      {"realmList", std::string(realmlist)},
      {"hwDetect", "0"},
      {"gxRefresh", "60"},
      {"gxResolution", resolution_text(screen_or_default(screen))},
      {"gxWindow", "1"},
      {"gxMaximize", "1"},
      {"gxMultisampleQuality", "0.000000"},
      {"gxFixLag", "0"},
      {"videoOptionsVersion", "3"},
      {"movie", "0"},
      {"Gamma", "1.000000"},
      {"readTOS", "1"},
      {"readEULA", "1"},
      {"showToolsUI", "1"},
      {"Sound_OutputDriverName", "System Default"},
      {"Sound_MasterVolume", "0.500000"},
      {"Sound_MusicVolume", "0.40000000596046"},
      {"Sound_AmbienceVolume", "0.60000002384186"},
      {"farclip", "397"},
      {"specular", "1"},
      {"groundEffectDensity", "24"},
      {"projectedTextures", "1"},
  };
  std::string text;
  for (const auto& [key, value] : lines) text += setting_line(key, value) + "\n";
  return text;
}

ScreenSettings screen_settings_for(std::string_view resolution, std::string_view refresh, std::string_view window_mode) {
  bool windowed = window_mode == "windowed";
  bool fullscreen = window_mode == "fullscreen";
  return {
      .resolution = std::string(trim(resolution)),
      .refresh = std::string(trim(refresh)),
      .window = fullscreen ? "0" : "1",
      .maximize = windowed || fullscreen ? "0" : "1",
  };
}

std::string window_mode_of(const ConfigWtfSettings& settings) {
  auto flag = [&](std::string_view key) {
    auto it = settings.find(key);
    return it == settings.end() ? std::string_view("1") : trim(it->second);
  };
  // gxWindow decides first: with any value but 1 the result is fullscreen, whatever gxMaximize
  // says.
  if (flag("gxWindow") != "1") return "fullscreen";
  return flag("gxMaximize") == "1" ? "maximized" : "windowed";
}

std::string rewrite_config_wtf(std::string_view text, const ScreenSettings& settings) {
  auto values = values_of(settings);
  std::array<bool, 4> seen{};
  // The splitter drops the byte-order mark, so it has to be put back here.
  std::string out(text.starts_with(kByteOrderMark) ? kByteOrderMark : std::string_view{});
  for (std::string_view line : split_config_lines(text)) {
    std::optional<std::size_t> replaced;
    if (auto setting = parse_setting_line(line)) {
      for (std::size_t i = 0; i < kScreenKeys.size(); ++i) {
        // Keys are compared with exact letter case, unlike the word SET.
        if (setting->key == kScreenKeys[i]) replaced = i;
      }
    }
    if (replaced) {
      out += setting_line(kScreenKeys[*replaced], values[*replaced]);
      // Repeated lines of one key are all replaced; the flag only keeps the key from being
      // appended again below.
      seen[*replaced] = true;
    } else {
      out += line;
    }
    // A last line that had no ending gets one too, so that appended settings start on a line of
    // their own.
    out += "\r\n";
  }
  for (std::size_t i = 0; i < kScreenKeys.size(); ++i) {
    if (!seen[i]) out += setting_line(kScreenKeys[i], values[i]) + "\r\n";
  }
  return out;
}

// Empty text has no lines, so no key is seen and all four are appended.
std::string new_config_wtf(const ScreenSettings& settings) { return rewrite_config_wtf("", settings); }

std::optional<ConfigWtf> read_config_wtf(const std::filesystem::path& game_folder) {
  auto text = read_whole_file(config_wtf_path(game_folder));
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  ConfigWtfSettings settings = parse_config_wtf(*text);
  // The map holds its own copies of keys and values, so moving the text out does not disturb it.
  return ConfigWtf{std::move(text).value(), std::move(settings)};
}

namespace {

// An existing folder is no error; a failure names the WTF folder, not the file.
Status create_wtf_folder(const std::filesystem::path& game_folder) {
  std::error_code error;
  std::filesystem::create_directories(config_wtf_path(game_folder).parent_path(), error);
  if (error) return about_path(config_wtf_path(game_folder).parent_path(), system_failure(error));
  return {};
}

}  // namespace

Status ensure_default_config_wtf(const Platform& platform, const std::filesystem::path& game_folder) {
  auto path = config_wtf_path(game_folder);
  // An existing file is left as it is, whatever it contains.
  if (metadata_readable(path)) return {};
  const std::string realmlist = load_launcher_config(platform).realmlist;
  // Checked before the folder is created, so a refused realmlist leaves nothing behind on disk.
  if (auto checked = check_realmlist_value(realmlist); !checked) return checked;
  std::string text = default_config_wtf(realmlist, platform.primary_screen_size());
  if (auto created = create_wtf_folder(game_folder); !created) return created;
  return replace_file(path, text);
}

Status apply_screen_settings(const std::filesystem::path& game_folder, const ScreenSettings& settings) {
  if (auto checked = check_setting_value("resolution", settings.resolution); !checked) return checked;
  if (auto checked = check_setting_value("refresh rate", settings.refresh); !checked) return checked;
  auto path = config_wtf_path(game_folder);
  if (!metadata_readable(path)) {
    if (auto created = create_wtf_folder(game_folder); !created) return created;
    return replace_file(path, new_config_wtf(settings));
  }
  auto current = read_config_wtf(game_folder);
  // Reading also fails for a file that exists but is unreadable or not UTF-8; returning here
  // leaves its content untouched.
  if (!current) return make_error("Config.wtf not found");
  return replace_file(path, rewrite_config_wtf(current->text, settings));
}

}  // namespace frostmarch
