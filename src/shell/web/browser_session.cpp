/*
 * Lets a browser in by trading a one-time code for a session cookie. issue_code() keeps each new
 * code in codes_, redeem() removes the one it matches, and holds_session() looks for the session
 * value in the cookies of later requests. mutex_ guards codes_ alone; session_ and cookie_name_
 * are read without it, so set_port() and take_over() belong before requests are served.
 */
#include "shell/web/browser_session.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>

namespace frostmarch {
namespace {

// Codes printed or opened but not used yet; an older one is dropped when a newer one needs room.
constexpr std::size_t kOpenCodes = 8;

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string make_secret() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string secret;
  for (unsigned char b : bytes) {
    // The high half goes first, so byte 0x3f becomes "3f" and 32 bytes give the 64 characters
    // is_secret_form() asks for.
    secret.push_back(kHex[b >> 4]);
    secret.push_back(kHex[b & 15]);
  }
  return secret;
}

bool is_secret_form(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool secrets_equal(std::string_view a, std::string_view b) {
  // The empty check makes a failed make_secret() match nothing, not even another empty string.
  // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes have to be equal
  // first.
  return !a.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

BrowserSessions::BrowserSessions(std::string session) : session_(std::move(session)) {}

void BrowserSessions::set_port(int port) { cookie_name_ = "frostmarch-session-" + std::to_string(port); }

std::string BrowserSessions::issue_code() {
  std::string code = make_secret();
  std::lock_guard lock(mutex_);
  // New codes go to the back, so the front is the oldest: with eight open, a ninth pushes out the
  // first.
  if (codes_.size() == kOpenCodes) codes_.erase(codes_.begin());
  codes_.push_back(code);
  return code;
}

bool BrowserSessions::redeem(std::string_view code) {
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(codes_.begin(), codes_.end(), [&](const std::string& open) { return secrets_equal(open, code); });
  if (found == codes_.end()) return false;
  // Finding and erasing happen under one lock; otherwise two requests with the same code could
  // both succeed.
  codes_.erase(found);
  return true;
}

std::string BrowserSessions::session_cookie() const {
  return cookie_name_ + "=" + session_ + "; Path=/; HttpOnly; SameSite=Strict";
}

bool BrowserSessions::holds_session(std::string_view cookie_header) const {
  // Walks the pairs between semicolons. In "a=1; b=2" the first ends at 3, the next starts at 4
  // and loses its leading blank. A pair with the right name but a wrong value does not end the
  // search.
  for (std::size_t start = 0; start < cookie_header.size();) {
    std::size_t end = cookie_header.find(';', start);
    if (end == std::string_view::npos) end = cookie_header.size();
    const std::string_view pair = trim_blanks(cookie_header.substr(start, end - start));
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == cookie_name_ &&
        secrets_equal(session_, pair.substr(equals + 1))) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace frostmarch
