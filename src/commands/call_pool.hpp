#pragma once
// Page calls off a shell's UI thread. A command that may touch the disk or the network runs on one
// of a few worker threads and its reply is handed back when it ends; a quick command (one that only
// touches memory, such as a pause request) runs at once on the caller. Calls run side by side, so a
// CDN that never answers holds only the calls that wait for it; every reply goes to its own call.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/bridge_call.hpp"
#include "commands/command.hpp"
#include "commands/dispatcher.hpp"

namespace frostmarch {

class CallPool {
 public:
  using ReplyHandler = std::function<void(Reply)>;

  // Enough for the page's start-up calls to wait on a silent CDN while the settings still work.
  static constexpr std::size_t kDefaultThreads = 6;

  CallPool(const Dispatcher& dispatcher, CommandContext context, std::size_t threads = kDefaultThreads);
  // Takes no more calls, drops those not yet started, asks those under way to stop (a transfer
  // gives up within a tenth of a second) and joins the workers.
  ~CallPool();
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;

  // Runs one call ({"cmd": name, "args": {...}}); `on_reply` receives its reply, on the calling
  // thread for a quick command and on a worker thread otherwise.
  void submit(std::string call_text, ReplyHandler on_reply);

 private:
  struct Call {
    std::string text;
    ReplyHandler on_reply;
  };
  bool is_quick(std::string_view name) const;
  void work(std::stop_token stop);

  const Dispatcher& dispatcher_;
  CommandContext context_;
  std::mutex mutex_;
  std::condition_variable_any queued_;
  std::deque<Call> calls_;
  std::vector<std::jthread> workers_;  // last: joined before the queue goes away
};

}  // namespace frostmarch
