/*
 * Builds the two scripts' text and places markup in the page by searching the HTML, not parsing
 * it.
 */
#include "shell/web/bridge_markup.hpp"

#include <algorithm>
#include <cctype>

namespace frostmarch {

std::string web_bridge_markup() { return "<script src=\"" + std::string(kWebBridgeScriptPath) + "\"></script>"; }

std::string window_token_script(std::string_view page_origin, std::string_view token) {
  // The origin is the launcher's own loopback address and the token lower-case hex: neither needs escaping.
  return "if (location.origin === '" + std::string(page_origin) +
         "') Object.defineProperty(window, '__frostmarch_bridge_token', { value: '" + std::string(token) + "' });";
}

std::string inject_into_page(std::string_view html, std::string_view markup) {
  // Lower-casing byte by byte keeps the length, so offsets found in this copy hold for html too.
  std::string lower(html);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t at = 0;
  const std::size_t head = lower.find("<head");
  // The character after "<head" must end the tag name, or "<header>" would match. In
  // "<html><head><title>" the tag starts at 6 and the markup goes in at 12.
  if (head != std::string::npos && (head + 5 == lower.size() || lower[head + 5] == '>' || std::isspace(static_cast<unsigned char>(lower[head + 5])))) {
    const std::size_t close = lower.find('>', head);
    if (close != std::string::npos) at = close + 1;
  }
  std::string page(html.substr(0, at));
  page += markup;
  page += html.substr(at);
  return page;
}

}  // namespace frostmarch
