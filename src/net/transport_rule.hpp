#pragma once
// Where the launcher may fetch from. Patches, the patch list and the launcher's own releases are
// trusted because TLS brings them, so every CDN request goes over HTTPS, redirects included. Plain
// HTTP is left only for this computer's loopback address (tests, a mirror on the player's own
// machine), and never once a request has gone over HTTPS.
#include <string>
#include <string_view>

namespace frostmarch {

enum class TransportVerdict {
  Allowed,
  NotHttps,  // plain HTTP to another computer, HTTP after HTTPS, or another protocol (file, gopher, ...)
};

// `after_https`: the address is a redirect target of a request that started over HTTPS.
TransportVerdict judge_transport(std::string_view url, bool after_https);

// The absolute address a redirect's Location names, read against the address that answered it;
// empty when it cannot be read.
std::string redirect_target(std::string_view answered_url, std::string_view location);

// 127.0.0.0/8 in dotted decimal, [::1] or localhost (any letter case).
bool is_loopback_host(std::string_view host);

// The player's text for a CDN address that is not HTTPS.
std::string not_https_address_text(std::string_view url);

// The text for a redirect from `url` to `target`, which is not HTTPS.
std::string not_https_redirect_text(std::string_view url, std::string_view target);

}  // namespace frostmarch
