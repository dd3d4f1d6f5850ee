/*
 * Decides whether text can stand as a value in the game's files, and words the refusal. Both
 * checks rest on the same byte scan and differ in their message, so a change to the scan changes
 * both.
 */
#include "game/game_file_value.hpp"

#include <string>

namespace frostmarch {

bool is_plain_game_file_value(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Unsigned, since a plain char may be negative: the byte C3 that begins "é" would then compare
    // below 0x20 and be refused.
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '"') return false;
    // U+0080 to U+009F, the C1 controls (NEL among them), are C2 80 to C2 9F in UTF-8.
    if (byte == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(value[i + 1]) >= 0x80) {
      // C2 85 is refused here, while C2 A0 passes.
      return false;
    }
  }
  return true;
}

Status check_setting_value(std::string_view setting, std::string_view value) {
  if (is_plain_game_file_value(value)) return {};
  return make_error("The " + std::string(setting) +
                    " setting holds a line break, another control character or a double quote, which Config.wtf "
                    "cannot hold; nothing was written.");
}

Status check_realmlist_value(std::string_view address) {
  if (is_plain_game_file_value(address)) return {};
  return make_error(
      "The realm list address (realmlist in config.json, or WOW_LAUNCHER_REALMLIST) holds a line break, another "
      "control character or a double quote, which the game's realmlist.wtf and Config.wtf cannot hold; nothing was "
      "written. Correct the realm list address.");
}

}  // namespace frostmarch
