// The Config.wtf reader and rewriter on arbitrary file text.
#include <cstdint>
#include <string_view>

#include "game/config_wtf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace frostmarch;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto settings = parse_config_wtf(text);
  (void)window_mode_of(settings);
  const std::string rewritten = rewrite_config_wtf(text, screen_settings_for(" 1920x1080 ", "60", "windowed"));
  // Rewriting what was just written changes nothing more.
  if (rewrite_config_wtf(rewritten, screen_settings_for("1920x1080", "60", "windowed")) != rewritten) __builtin_trap();
  return 0;
}
