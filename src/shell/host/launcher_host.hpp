#pragma once
// What every window kind of the launcher drives, whatever shows the page: the embedded page and
// its bridge scripts, the command table behind the bridge, page calls off the window's thread,
// the long jobs, the event channel to the page and how the launcher stops. A window kind adds only
// how it shows the page and carries calls, replies and events (docs/architecture.md); beside this
// folder it uses the navigation policy and the window state store.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/assets.hpp"
#include "commands/call_pool.hpp"
#include "commands/command.hpp"
#include "commands/dispatcher.hpp"
#include "commands/event_sink.hpp"
#include "commands/reply.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

class LauncherHost {
 public:
  // `events` carries events to the window kind's page; commands and jobs send through it.
  LauncherHost(std::vector<CommandSpec> commands, Platform& platform, std::shared_ptr<EventSink> events);
  ~LauncherHost();  // stop()
  LauncherHost(const LauncherHost&) = delete;
  LauncherHost& operator=(const LauncherHost&) = delete;

  // The page's embedded files.
  const AssetTable& page() const { return page_; }
  // The transport a window kind puts in front of the page's bridge: "/window-bridge.js" or
  // "/web-bridge.js".
  static Result<std::string> bridge_script(std::string_view key);

  // Runs a page call ({"cmd": name, "args": {...}}) off the caller's thread, a quick command at
  // once, and hands its reply to `on_reply` (see CallPool). Call from one thread, the one that
  // calls stop(). After stop() a call is dropped unanswered.
  void submit(std::string call_text, CallPool::ReplyHandler on_reply);
  // Runs a page call on the caller's thread, for a window kind with a thread of its own per call.
  Reply answer(std::string_view call_text);

  // From now on, calls waiting for a server give up at once; callable from any thread.
  void stop_calls();
  // How the launcher stops once no more calls come: the calls under way end, and the jobs are
  // asked to stop and waited for.
  void stop();

 private:
  const Dispatcher dispatcher_;
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  Workers workers_;  // after what its jobs use: they end before it goes away
  const CommandContext context_;
  const AssetTable page_;
  std::atomic<bool> stopping_{false};
  std::optional<CallPool> calls_;  // last: its threads end before what they use goes away
};

}  // namespace frostmarch
