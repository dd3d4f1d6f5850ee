#include "shell/web/page_watch.hpp"

namespace frostmarch {

bool PageWatch::window_gone(std::size_t open_streams, Clock::time_point now) {
  if (open_streams > 0) {
    connected_once_ = true;
    last_open_ = now;
    return false;
  }
  return now - last_open_ >= (connected_once_ ? times_.reconnection : times_.first_connection);
}

}  // namespace frostmarch
