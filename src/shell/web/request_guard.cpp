/*
 * Sorts a request, by its head alone, into one to read or one of three refusals. judge() asks
 * first who is calling and then how much is sent, so a foreign caller gets Forbidden whatever its
 * length headers say. The guard is tied to one port and keeps only a reference to the sessions,
 * which must outlive it.
 */
#include "shell/web/request_guard.hpp"

#include "shell/host/navigation_policy.hpp"

namespace frostmarch {
namespace {

// Methods whose body httplib reads, without a declared length until the connection ends.
bool carries_body(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

std::optional<std::size_t> declared_length(std::string_view text) {
  // At most twelve digits keep the result below 10^12, well inside a 64-bit size_t. Signs, spaces
  // and forms such as "0x10" fail at the first non-digit.
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::size_t length = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return length;
}

bool is_bridge_call(std::string_view path) { return path == "/__bridge/invoke" || path == "/__bridge/events"; }

}  // namespace

RequestGuard::RequestGuard(int port, std::string token, const BrowserSessions& sessions)
    : port_(port), token_(std::move(token)), sessions_(sessions) {}

HeadVerdict RequestGuard::judge(const RequestHead& head) const {
  if (!host_allowed(head.host) || !origin_allowed(head.origin)) return HeadVerdict::Forbidden;
  if (is_bridge_call(head.path) && !holds_credentials(head)) return HeadVerdict::Forbidden;
  // Refused even beside a Content-Length, since the declared number would then not bound the body.
  if (head.transfer_encoding) return HeadVerdict::LengthRequired;
  if (head.content_length) {
    const auto length = declared_length(*head.content_length);
    if (!length) return HeadVerdict::LengthRequired;
    // 65536 bytes still pass and 65537 do not; a GET that declares a length is held to this too.
    if (*length > kMaxRequestBodyBytes) return HeadVerdict::BodyTooLarge;
  } else if (carries_body(head.method)) {
    return HeadVerdict::LengthRequired;
  }
  return HeadVerdict::Read;
}

bool RequestGuard::host_allowed(std::string_view host) const {
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool RequestGuard::origin_allowed(std::optional<std::string_view> origin) const {
  const std::string port = ":" + std::to_string(port_);
  return !origin || is_page_address(*origin, "http://127.0.0.1" + port) || is_page_address(*origin, "http://localhost" + port);
}

bool RequestGuard::holds_credentials(const RequestHead& head) const {
  return secrets_equal(token_, head.token) || sessions_.holds_session(head.cookies);
}

}  // namespace frostmarch
