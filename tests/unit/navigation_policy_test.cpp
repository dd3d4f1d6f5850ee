/*
 * Checks two decisions about addresses: whether a sender may use the bridge, and what the window
 * does with a navigation. Both compare the address with the window's origin, which the caller
 * passes in. The first answers yes or no; the second chooses between following, cancelling and
 * handing over to the system browser, and also weighs whether the user clicked.
 */
#include "shell/host/navigation_policy.hpp"

#include <gtest/gtest.h>

namespace frostmarch {
namespace {

constexpr std::string_view kWindowOrigin = "frostmarch://app";

TEST(NavigationPolicyTest, OnlyThePagesOwnOriginMayUseTheBridge) {
  struct Case {
    const char* sender;
    bool allowed;
  };
  const Case cases[] = {
      {"frostmarch://app/index.html", true},
      {"frostmarch://app", true},
      {"frostmarch://app/?x=1#news", true},
      {"FROSTMARCH://APP/index.html", true},
      {"frostmarch://app.evil.example/index.html", false},
      {"frostmarch://app:80/index.html", false},
      {"frostmarch://evil@app/index.html", false},
      {"frostmarch://app@evil.example/index.html", false},
      {"http://127.0.0.1:8080/x.html", false},
      {"https://app/index.html", false},
      {"about:blank", false},
      {"data:text/html,<p>x</p>", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_page_address(c.sender, kWindowOrigin), c.allowed) << c.sender;

  // The web shell's origins: scheme, host and port all count.
  EXPECT_TRUE(is_page_address("http://127.0.0.1:1430", "http://127.0.0.1:1430"));
  // The ports differ only in the last digit, 1431 against 1430, and that is enough to refuse.
  EXPECT_FALSE(is_page_address("http://127.0.0.1:1431", "http://127.0.0.1:1430"));
  // Browsers give "null" as the origin of a page with an opaque origin, such as a sandboxed frame.
  EXPECT_FALSE(is_page_address("null", "http://127.0.0.1:1430"));
}

TEST(NavigationPolicyTest, TheWindowFollowsOnlyItsOwnPageAndHandsClickedWebLinksToTheBrowser) {
  using enum NavigationVerdict;
  struct Case {
    const char* what;
    Navigation navigation;
    NavigationVerdict verdict;
  };
  // The first flag says that the user clicked, the second that a new window was asked for; both
  // count as false when left out. The same https address goes to the browser when clicked and is
  // cancelled when a script opens it. A click does not help file: or javascript: addresses, and
  // the window's own page is cancelled when it asks for a new window.
  const Case cases[] = {
      {"loading the page", {"frostmarch://app/index.html"}, Follow},
      {"a link within the page", {"frostmarch://app/index.html#news", true}, Follow},
      {"a form posted off the page", {"http://127.0.0.1:9/x.html"}, Cancel},
      {"a scripted location change", {"https://evil.example/"}, Cancel},
      {"a redirect", {"http://evil.example/", false}, Cancel},
      {"a plain link clicked", {"https://frostmarch.example/notes", true}, OpenInSystemBrowser},
      {"a _blank link clicked", {"https://frostmarch.example/notes", true, true}, OpenInSystemBrowser},
      {"a mail link clicked", {"mailto:gm@frostmarch.example", true, true}, OpenInSystemBrowser},
      {"a _blank link opened by script", {"https://frostmarch.example/", false, true}, Cancel},
      {"a link to another scheme", {"file:///etc/passwd", true}, Cancel},
      {"a script address", {"javascript:alert(1)", true}, Cancel},
      {"a new window of the page", {"frostmarch://app/index.html", true, true}, Cancel},
      {"a look-alike origin", {"frostmarch://app.evil/index.html", false}, Cancel},
  };
  for (const Case& c : cases) EXPECT_EQ(decide_navigation(c.navigation, kWindowOrigin), c.verdict) << c.what;
}

}  // namespace
}  // namespace frostmarch
