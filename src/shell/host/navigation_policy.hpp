#pragma once
// The rules that keep a launcher window on its own page, shared by every shell: which navigations
// a web view may follow, which addresses a player's click hands to the system browser, which
// documents may talk to the script bridge, and the page's content security policy.
#include <optional>
#include <string>
#include <string_view>

namespace frostmarch {

// No inline or remote script, nothing framed and nothing framing the page, no form submissions.
// Scripts may still set element styles; the page's markup carries no style attributes.
inline constexpr std::string_view kPageContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "frame-ancestors 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

// "scheme://host[:port]" of an absolute hierarchical address, in lower case; nothing for an
// address without an authority or with user information ("http://app@evil.example/").
std::optional<std::string> address_origin(std::string_view address);

// True when `address` belongs to `page_origin` (such as "frostmarch://app"). The only documents
// that may use the script bridge.
bool is_page_address(std::string_view address, std::string_view page_origin);

// Addresses a player's link click hands to the system's default handler: http://, https://,
// mailto: and tel:.
bool opens_in_system_handler(std::string_view address);

enum class NavigationVerdict {
  Follow,               // stays on the page's own origin
  OpenInSystemBrowser,  // the player clicked a link to the web (or a mail or phone address)
  Cancel,               // everything else: form submissions, scripted location changes, redirects
};

struct Navigation {
  std::string_view target;               // the address the web view would load
  bool link_clicked_by_player = false;   // a link click that came from the player's own input
  bool new_window = false;               // asks for another window, which the launcher never opens
};

// What a web view of the page does with a navigation in any of its frames. A link without a
// target that leads off the page opens in the browser too: followed in the window, it would leave
// the player on a foreign page with no way back to the launcher.
NavigationVerdict decide_navigation(const Navigation& navigation, std::string_view page_origin);

}  // namespace frostmarch
