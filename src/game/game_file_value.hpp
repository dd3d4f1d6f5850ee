#pragma once
// What may be written as a value into the game's own text files (Config.wtf, realmlist.wtf): the
// game reads them line by line and a value in double quotes, so a line break would start a setting
// of its own and a quote would end the value early. Such a value is refused, whoever gave it.
#include <string_view>

#include "core/result.hpp"

namespace frostmarch {

// No control character (C0, DEL or C1) and no double quote.
bool is_plain_game_file_value(std::string_view value);

// Refuses a Config.wtf setting's value: "The resolution setting holds a line break, another control
// character or a double quote, which Config.wtf cannot hold; nothing was written."
Status check_setting_value(std::string_view setting, std::string_view value);

// Refuses a realm list address that the game's files cannot hold, naming where it comes from.
Status check_realmlist_value(std::string_view address);

}  // namespace frostmarch
