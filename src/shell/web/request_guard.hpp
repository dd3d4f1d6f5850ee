#pragma once
// Who may talk to the web shell, decided from a request's head before any of its body is read:
// only pages it served itself, through loopback. The Host check stops DNS rebinding, the Origin
// check stops other sites' pages, and the bridge answers only the launcher's own page: the window's
// page with the run's token, a browser with the session its one-time code opened
// (shell/web/browser_session.hpp). A body is accepted only with a declared length the bridge's
// largest call stays far below.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shell/web/browser_session.hpp"

namespace frostmarch {

// The largest body the shell reads. The bridge's largest call (open_browser_url with a configured
// address) takes a few hundred bytes.
inline constexpr std::size_t kMaxRequestBodyBytes = 64 * 1024;

// A request as its head shows it.
struct RequestHead {
  std::string_view method;
  std::string_view path;
  std::string_view host;
  std::optional<std::string_view> origin;
  std::string_view token;    // X-Bridge-Token, or the event stream's token parameter
  std::string_view cookies;  // the Cookie header
  std::optional<std::string_view> content_length;
  bool transfer_encoding = false;
};

enum class HeadVerdict {
  Read,            // go on and read the request
  Forbidden,       // 403: a foreign host or origin, or a bridge request without the run's credentials
  BodyTooLarge,    // 413
  LengthRequired,  // 411: a body without a declared length, which could run on without end
};

class RequestGuard {
 public:
  RequestGuard(int port, std::string token, const BrowserSessions& sessions);

  HeadVerdict judge(const RequestHead& head) const;

  // Host must be 127.0.0.1:PORT or localhost:PORT.
  bool host_allowed(std::string_view host) const;
  // Absent, or one of the two origins of this server.
  bool origin_allowed(std::optional<std::string_view> origin) const;
  // The run's token (the window's page), or the session cookie (a browser's).
  bool holds_credentials(const RequestHead& head) const;

 private:
  int port_;
  std::string token_;
  const BrowserSessions& sessions_;
};

}  // namespace frostmarch
