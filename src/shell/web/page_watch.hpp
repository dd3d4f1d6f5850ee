#pragma once
// When a launcher that shows its page in a browser window should end: the player has closed that
// window. The page keeps an event stream open while it is shown, so the window counts as closed
// once no stream has been open for a while (a reload reconnects well within it), or when no page
// has connected at all long after the window was asked for (the browser never came up).
#include <chrono>
#include <cstddef>
#include <optional>

namespace frostmarch {

class PageWatch {
 public:
  using Clock = std::chrono::steady_clock;

  struct Times {
    std::chrono::milliseconds first_connection{std::chrono::minutes(2)};
    std::chrono::milliseconds reconnection{std::chrono::seconds(10)};
  };

  PageWatch(Times times, Clock::time_point started) : times_(times), last_open_(started) {}

  // Called now and then with the number of open event streams; true once the window is gone.
  bool window_gone(std::size_t open_streams, Clock::time_point now);

 private:
  Times times_;
  bool connected_once_ = false;
  Clock::time_point last_open_;
};

}  // namespace frostmarch
