/*
 * Decides whether an address may be fetched, and words the refusals. judge_transport has curl
 * split the address, then accepts https anywhere and http just for a loopback host that was not
 * reached from HTTPS; an address that cannot be parsed counts as not HTTPS. redirect_target makes
 * a Location absolute first, so that it can be judged in the same way.
 */
#include "net/transport_rule.hpp"

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace frostmarch {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

struct SchemeAndHost {
  std::string scheme;
  std::string host;
};

// Read by curl's own parser, so the host judged is the host curl would connect to.
std::optional<SchemeAndHost> scheme_and_host(std::string_view url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle) return std::nullopt;
  const std::string text(url);
  // The flag lets schemes curl does not support parse too, so such an address is turned down by
  // its scheme.
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  char* scheme = nullptr;
  char* host = nullptr;
  SchemeAndHost parts;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) parts.scheme = lower_ascii(scheme);
  if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) parts.host = host;
  // Both strings belong to curl and were copied above; curl_free accepts the null left by a part
  // that could not be read.
  curl_free(scheme);
  curl_free(host);
  return parts;
}

bool is_decimal_octet(std::string_view part) {
  // At most three digits keeps value at 999 or less, so it cannot overflow before the range test.
  if (part.empty() || part.size() > 3) return false;
  int value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 255;
}

}  // namespace

std::string redirect_target(std::string_view answered_url, std::string_view location) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle) return {};
  const std::string base(answered_url), relative(location);
  if (curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_URL, relative.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return {};
  }
  char* absolute = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_URL, &absolute, 0) != CURLUE_OK) return {};
  std::string target(absolute);
  curl_free(absolute);
  return target;
}

bool is_loopback_host(std::string_view host) {
  if (lower_ascii(host) == "localhost" || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    // Each piece must be a number, so a name such as 127.0.0.1.example.com fails at its fifth
    // piece.
    if (!is_decimal_octet(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) {
      return false;
    }
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Short forms such as 127.1 have two valid pieces and are refused here.
  return parts == 4;
}

TransportVerdict judge_transport(std::string_view url, bool after_https) {
  const auto parts = scheme_and_host(url);
  if (!parts) return TransportVerdict::NotHttps;
  if (parts->scheme == "https") return TransportVerdict::Allowed;
  if (parts->scheme == "http" && !after_https && is_loopback_host(parts->host)) return TransportVerdict::Allowed;
  return TransportVerdict::NotHttps;
}

std::string not_https_address_text(std::string_view url) {
  return "The CDN address " + std::string(url) +
         " is not an https:// address, and the launcher fetches game files only over HTTPS (plain http:// "
         "only from this computer's own loopback address). The realm's cdnBaseUrl needs an https:// address.";
}

std::string not_https_redirect_text(std::string_view url, std::string_view target) {
  return "error following redirect for url (" + std::string(url) + "): the server sent the launcher on to " +
         std::string(target) + ", which is not HTTPS, and the launcher does not continue without a secure connection";
}

}  // namespace frostmarch
