#pragma once
// The launcher's page and script bridge for a browser, over HTTP on loopback: the page from the
// embedded table (with the bridge script written into it), POST /__bridge/invoke for calls and
// GET /__bridge/events as a stream of server-sent events.
//
// The page itself holds no secret, since any program on the computer can fetch it. The bridge
// answers only the launcher's own page: in the launcher's window, which hands its page token()
// outside the served page; in a browser, one that came through browser_address(), whose one-time
// code opens a session (shell/web/browser_session.hpp).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/command.hpp"
#include "commands/event_sink.hpp"
#include "core/result.hpp"
#include "platform/platform.hpp"
#include "shell/web/page_watch.hpp"

namespace frostmarch {

class WebShell {
 public:
  WebShell(std::vector<CommandSpec> commands, Platform& platform);
  ~WebShell();
  WebShell(const WebShell&) = delete;
  WebShell& operator=(const WebShell&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port); the page address, e.g. "http://127.0.0.1:1430/",
  // for the launcher's own window.
  Result<std::string> bind(int port);
  // The address for a browser: the page's, through a fresh one-time code that opens the browser's
  // session. Call after bind().
  std::string browser_address();
  // The port listened on; 0 before bind().
  int port() const;
  // Serves until stop() is called or a command ends the launcher; the status to exit with.
  // Call after bind().
  Result<int> run();
  // Ends run(), every open event stream and the calls waiting for a server; callable from any thread.
  void stop();
  // Makes run() end by itself once the page's window has been closed (see PageWatch), for a
  // launcher whose page is shown in a browser window: with 0 then, or with kNoPageExitStatus
  // (no_page_notice.hpp) when no page ever connected, which the log then says. When no page has
  // come after a few seconds, tell_no_page is called once with a fresh browser address, on a thread
  // of the shell's that must not be held up: the page may still connect meanwhile. Call before run().
  void end_when_page_closed(PageWatch::Times times, std::function<void(const std::string& browser_address)> tell_no_page);
  // What minimises the launcher's own window when a command asks for it (after the game has
  // started); called on a server thread. Without one the request is passed over: a browser's
  // window is the player's. Call before run().
  void minimise_window_with(std::function<void()> minimise);

  // The event channel commands and workers send through.
  std::shared_ptr<EventSink> events() const;
  // The run's secret, for the launcher's window to hand its page (as X-Bridge-Token, or the event
  // stream's token parameter). Never served.
  const std::string& token() const;
  // The browsers' session, and taking over that of the launcher this one replaced, so that a page
  // left open goes on with the new launcher (session_handover.hpp). Take it over before bind().
  const std::string& session() const;
  void continue_session(std::string session);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frostmarch
