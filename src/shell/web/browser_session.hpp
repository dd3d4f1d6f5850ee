#pragma once
// How a browser gets into the bridge. The launcher's own window hands its page the run's token
// itself; a browser cannot be handed anything but an address, and an address may be seen by other
// programs (a command line, a browser's history). So the address the launcher opens or prints
// carries a one-time code: the first request with it is answered with the session cookie
// (HttpOnly, SameSite=Strict) and sent on to the page, and the code is worthless from then on.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frostmarch {

inline constexpr std::string_view kSessionPath = "/__bridge/session";

class BrowserSessions {
 public:
  explicit BrowserSessions(std::string session);

  // Called once the port is known: the cookie is named after it, since a browser sends the cookies
  // of 127.0.0.1 to every port of it.
  void set_port(int port);
  const std::string& session() const { return session_; }
  // Serves the session of the launcher this one replaced (web_shell.hpp); before serving starts.
  void take_over(std::string session) { session_ = std::move(session); }

  // A fresh one-time code; the few most recent ones stay valid until used.
  std::string issue_code();
  // True the first time an issued code comes back, never again.
  bool redeem(std::string_view code);

  // The Set-Cookie value that opens the session.
  std::string session_cookie() const;
  // Whether a Cookie header carries this run's session.
  bool holds_session(std::string_view cookie_header) const;

 private:
  std::string session_;
  std::string cookie_name_;
  std::mutex mutex_;
  std::vector<std::string> codes_;
};

// 32 random bytes as lower-case hex, from the system's secure generator; empty on failure.
std::string make_secret();
// Whether `text` has the form make_secret() gives.
bool is_secret_form(std::string_view text);
// Equal, in a time that does not tell how much of the two agrees.
bool secrets_equal(std::string_view a, std::string_view b);

}  // namespace frostmarch
