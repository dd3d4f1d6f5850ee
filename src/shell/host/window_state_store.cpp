/*
 * Reads and rewrites one JSON file that maps window labels to entries. Loading treats a missing
 * file, broken JSON and an unusable entry alike, as no saved state.
 */
#include "shell/host/window_state_store.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "core/files.hpp"
#include "platform/file_replace.hpp"

namespace frostmarch {

std::optional<WindowState> load_window_state(const std::filesystem::path& file, const std::string& label) {
  auto text = read_whole_file(file);
  if (!text) return std::nullopt;
  // With exceptions turned off, broken JSON comes back as a discarded value; that is not an
  // object, so the next check covers it.
  const auto store = nlohmann::json::parse(*text, nullptr, false);
  if (!store.is_object() || !store.contains(label) || !store[label].is_object()) return std::nullopt;
  const auto& entry = store[label];
  const auto number = [&entry](const char* key) -> std::optional<int> {
    if (!entry.contains(key) || !entry[key].is_number_integer()) return std::nullopt;
    return entry[key].get<int>();
  };
  const auto width = number("width"), height = number("height"), x = number("x"), y = number("y");
  // Size and position count only together. Negative x or y is accepted, as a monitor left of or
  // above the primary one can give it, while a width of 0 rejects the whole entry.
  if (!width || !height || !x || !y || *width <= 0 || *height <= 0) return std::nullopt;
  WindowState state;
  state.width = *width;
  state.height = *height;
  state.x = *x;
  state.y = *y;
  state.maximized = entry.contains("maximized") && entry["maximized"].is_boolean() && entry["maximized"].get<bool>();
  return state;
}

Status save_window_state(const std::filesystem::path& file, const std::string& label, const WindowState& state) {
  nlohmann::json store = nlohmann::json::object();
  // The file is read again so that other labels survive; when it is missing or not an object, the
  // store starts empty.
  if (auto text = read_whole_file(file)) {
    auto previous = nlohmann::json::parse(*text, nullptr, false);
    if (previous.is_object()) store = std::move(previous);
  }
  store[label] = {{"width", state.width},         {"height", state.height},       {"x", state.x},
                  {"y", state.y},                 {"maximized", state.maximized}, {"visible", state.visible},
                  {"decorated", state.decorated}, {"fullscreen", state.fullscreen}};

  std::error_code ignored;
  // A failure here is not reported on its own: the caller gets the result of replace_file().
  std::filesystem::create_directories(file.parent_path(), ignored);
  return replace_file(file, store.dump(2) + "\n");
}

}  // namespace frostmarch
