#pragma once
// What a launcher showing its page in a browser window does when no page comes: how long it waits,
// and what it tells the player (where the page is and what to do) and writes in the log.
#include <string>

#include "platform/platform.hpp"
#include "shell/web/page_watch.hpp"

namespace frostmarch {

// Where Microsoft offers the WebView2 runtime; the page's note on the runtime links to it too.
inline constexpr const char* kWebView2DownloadAddress = "https://developer.microsoft.com/microsoft-edge/webview2/";

// Set to a number of seconds, it replaces the two minutes the launcher waits for its first page, so
// that a test can see it give up; unset or not a positive number, it is left alone.
inline constexpr const char* kGiveUpSecondsVariable = "FROSTMARCH_PAGE_GIVE_UP_SECONDS";

// The status a launcher ends with when no page has ever connected.
inline constexpr int kNoPageExitStatus = 4;

// The times to watch the page's window by, with the variable's give-up time when it is set.
PageWatch::Times browser_window_times(const Platform& platform);

// For the player: the page's address to open by hand and, when the WebView2 runtime is missing,
// where to get it. `address` is one the player's browser can open (a browser address of the shell).
std::string no_page_advice(const std::string& address, bool webview2_missing, const PageWatch::Times& times);

// For the log, which never holds an address with a one-time code: that no page came, and when.
std::string no_page_give_up_text(const std::string& page_address, const PageWatch::Times& times);

}  // namespace frostmarch
