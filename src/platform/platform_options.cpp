/*
 * Turns one option and its value into an entry of PlatformOverrides, which the platform classes
 * consult before they ask the system. The result has three states: not one of these options,
 * taken, or recognised with a bad value.
 */
#include "platform/platform_options.hpp"

#include <charconv>
#include <filesystem>
#include <string>

#include "core/files.hpp"

namespace frostmarch {

std::optional<ScreenSize> parse_screen_size(std::string_view text) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto read = [](std::string_view digits, unsigned& value) {
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check refuses trailing text: "800x600x2" splits at the first x, and from_chars reads
    // only 600 of "600x2".
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
  };
  ScreenSize size;
  if (!read(text.substr(0, x), size.width) || !read(text.substr(x + 1), size.height)) return std::nullopt;
  return size;
}

std::optional<Status> take_platform_option(std::string_view option, std::string_view value,
                                           std::string_view program_name, PlatformOverrides& overrides) {
  if (option == "--game-dir") {
    // The program name completes the path because the updater takes the parent of
    // executable_path() as its folder.
    overrides.executable_path = std::filesystem::absolute(utf8_path(value)) / utf8_path(program_name);
    return Status{};
  }
  if (option == "--screen") {
    auto screen = parse_screen_size(value);
    if (!screen) return Status(make_error("invalid screen size `" + std::string(value) + "`, expected WIDTHxHEIGHT"));
    overrides.screen = *screen;
    return Status{};
  }
  return std::nullopt;
}

}  // namespace frostmarch
