#pragma once
// The command-line options by which the launcher's programs place themselves without a window:
// --game-dir DIR (as if the program sat in DIR, whose folder is then the game folder) and
// --screen WxH (the primary screen's size).
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// "WIDTHxHEIGHT" with two unsigned decimal numbers; nullopt for anything else.
std::optional<ScreenSize> parse_screen_size(std::string_view text);

// nullopt when `option` is neither of the two; otherwise whether `value` was taken into `overrides`
// ("invalid screen size `…`, expected WIDTHxHEIGHT" when it was not).
std::optional<Status> take_platform_option(std::string_view option, std::string_view value,
                                           std::string_view program_name, PlatformOverrides& overrides);

}  // namespace frostmarch
