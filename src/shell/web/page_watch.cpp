/*
 * Judges each look by the number of open streams and by the times kept from earlier looks.
 */
#include "shell/web/page_watch.hpp"

namespace frostmarch {

PageWatchVerdict PageWatch::look(std::size_t open_streams, Clock::time_point now) {
  if (open_streams > 0) {
    connected_once_ = true;
    last_open_ = now;
    return PageWatchVerdict::Wait;
  }
  if (connected_once_) {
    return now - last_open_ >= times_.reconnection ? PageWatchVerdict::WindowClosed : PageWatchVerdict::Wait;
  }
  // Tested before the notice: a give-up time of 5 s, under the 15 s notice, ends without
  // TellNoPage.
  if (now - started_ >= times_.first_connection) return PageWatchVerdict::GiveUp;
  if (!told_ && now - started_ >= times_.no_page_notice) {
    told_ = true;
    return PageWatchVerdict::TellNoPage;
  }
  return PageWatchVerdict::Wait;
}

}  // namespace frostmarch
