#pragma once
// The launcher's page and script bridge for a browser, over HTTP on loopback: the page from the
// embedded table (with the bridge script written into it), POST /__bridge/invoke for calls and
// GET /__bridge/events as a stream of server-sent events.
#include <memory>
#include <span>
#include <string>

#include "commands/app_state.hpp"
#include "app/assets.hpp"
#include "commands/dispatcher.hpp"
#include "commands/event_sink.hpp"
#include "core/result.hpp"
#include "platform/platform.hpp"
#include "shell/web/page_watch.hpp"

namespace frostmarch {

class WebShell {
 public:
  WebShell(Dispatcher dispatcher, Platform& platform, std::shared_ptr<AppState> state,
           std::span<const EmbeddedFile> page_files);
  ~WebShell();
  WebShell(const WebShell&) = delete;
  WebShell& operator=(const WebShell&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port); the page address, e.g. "http://127.0.0.1:1430/".
  Result<std::string> bind(int port);
  // Serves until stop() is called or a command ends the launcher; the status to exit with.
  // Call after bind().
  Result<int> run();
  // Ends run(), every open event stream and the calls waiting for a server; callable from any thread.
  void stop();
  // Makes run() end by itself once the page's window has been closed (see PageWatch), for a
  // launcher whose page is shown in a browser window. Call before run().
  void end_when_page_closed(PageWatch::Times times);

  // The event channel commands and workers send through.
  std::shared_ptr<EventSink> events() const;
  // The run's secret, as written into the served page.
  const std::string& token() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frostmarch
