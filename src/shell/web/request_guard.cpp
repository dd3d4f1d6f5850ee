#include "shell/web/request_guard.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>

#include "commands/navigation_policy.hpp"

namespace frostmarch {

RequestGuard::RequestGuard(int port, std::string token) : port_(port), token_(std::move(token)) {}

bool RequestGuard::host_allowed(std::string_view host) const {
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool RequestGuard::origin_allowed(std::string_view origin, bool present) const {
  const std::string port = ":" + std::to_string(port_);
  return !present || is_page_address(origin, "http://127.0.0.1" + port) || is_page_address(origin, "http://localhost" + port);
}

bool RequestGuard::token_matches(std::string_view candidate) const {
  return !token_.empty() && candidate.size() == token_.size() &&
         CRYPTO_memcmp(candidate.data(), token_.data(), token_.size()) == 0;
}

std::string make_bridge_token() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 15]);
  }
  return token;
}

}  // namespace frostmarch
