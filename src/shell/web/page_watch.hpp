#pragma once
// When a launcher that shows its page in a browser window should end: the player has closed that
// window. The page keeps an event stream open while it is shown, so the window counts as closed
// once no stream has been open for a while (a reload reconnects well within it). A page that has
// not connected a few seconds after the window was asked for means the browser has not come up:
// the player is told once where the page is, and the launcher gives up when still no page has
// connected long after.
#include <chrono>
#include <cstddef>

namespace frostmarch {

enum class PageWatchVerdict {
  Wait,          // a page is open, or may still come
  TellNoPage,    // no page yet: tell the player where it is and what to do (said once)
  WindowClosed,  // the page's window has been closed: end as the player asked
  GiveUp,        // no page has ever connected: end, as a failure
};

class PageWatch {
 public:
  using Clock = std::chrono::steady_clock;

  struct Times {
    std::chrono::milliseconds no_page_notice{std::chrono::seconds(15)};
    std::chrono::milliseconds first_connection{std::chrono::minutes(2)};
    std::chrono::milliseconds reconnection{std::chrono::seconds(10)};
  };

  PageWatch(Times times, Clock::time_point started) : times_(times), started_(started), last_open_(started) {}

  // Called now and then with the number of open event streams.
  PageWatchVerdict look(std::size_t open_streams, Clock::time_point now);

 private:
  Times times_;
  bool connected_once_ = false;
  bool told_ = false;
  Clock::time_point started_;
  Clock::time_point last_open_;
};

}  // namespace frostmarch
