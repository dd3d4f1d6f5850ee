#pragma once
// Who may talk to the web shell: only pages it served itself, through loopback. The Host check
// stops DNS rebinding, the Origin check stops other sites' pages, and the per-run token stops
// everything else that can reach the port.
#include <string>
#include <string_view>

namespace frostmarch {

class RequestGuard {
 public:
  RequestGuard(int port, std::string token);

  const std::string& token() const { return token_; }
  // Host must be 127.0.0.1:PORT or localhost:PORT.
  bool host_allowed(std::string_view host) const;
  // Absent, or one of the two origins of this server.
  bool origin_allowed(std::string_view origin, bool present) const;
  bool token_matches(std::string_view candidate) const;

 private:
  int port_;
  std::string token_;
};

// 32 random bytes as lower-case hex, from the system's secure generator; empty on failure.
std::string make_bridge_token();

}  // namespace frostmarch
