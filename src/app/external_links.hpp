#pragma once
#include <string_view>

namespace frostmarch {

// Addresses that a click on a link with target "_blank" hands to the system's default handler
// instead of opening them in a web view: http://, https://, mailto: and tel:.
inline bool opens_in_system_handler(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://", "mailto:", "tel:"}) {
    if (address.substr(0, scheme.size()) == scheme) return true;
  }
  return false;
}

}  // namespace frostmarch
