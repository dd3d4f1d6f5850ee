/*
 * Decides where a web view may go by comparing origins instead of whole addresses.
 * decide_navigation() has the target reduced to scheme and authority by address_origin(), compares
 * that with the page's origin, and otherwise consults a short list of schemes for the system
 * handler. What neither test accepts is cancelled.
 */
#include "shell/host/navigation_policy.hpp"

#include <algorithm>

namespace frostmarch {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
  return out;
}

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

}  // namespace

std::optional<std::string> address_origin(std::string_view address) {
  const std::size_t colon = address.find("://");
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = address.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(), is_scheme_char)) return std::nullopt;
  const std::string_view rest = address.substr(colon + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  return lower(scheme) + "://" + lower(authority);
}

bool is_page_address(std::string_view address, std::string_view page_origin) {
  const auto origin = address_origin(address);
  return origin && *origin == lower(page_origin);
}

bool opens_in_system_handler(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://", "mailto:", "tel:"}) {
    if (address.starts_with(scheme)) return true;
  }
  return false;
}

NavigationVerdict decide_navigation(const Navigation& navigation, std::string_view page_origin) {
  if (!navigation.new_window && is_page_address(navigation.target, page_origin)) return NavigationVerdict::Follow;
  // The origin is tested again because a page link that asks for a new window gets past the first
  // check; it has to be cancelled, not sent to the browser.
  if (navigation.link_clicked_by_player && opens_in_system_handler(navigation.target) &&
      !is_page_address(navigation.target, page_origin)) {
    return NavigationVerdict::OpenInSystemBrowser;
  }
  return NavigationVerdict::Cancel;
}

}  // namespace frostmarch
