#include "shell/web/web_shell.hpp"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <optional>
#include <thread>

#include "commands/bridge_call.hpp"
#include "commands/navigation_policy.hpp"
#include "core/stop_scope.hpp"
#include "shell/web/event_hub.hpp"
#include "shell/web/request_guard.hpp"
#include "shell/web/bridge_markup.hpp"

namespace frostmarch {
namespace {

constexpr auto kKeepAliveInterval = std::chrono::seconds(15);
// How soon an event stream whose page has gone (its window closed) is noticed and closed.
constexpr auto kStreamLivenessInterval = std::chrono::seconds(1);
// How often a launcher that ends with its page's window looks at the open streams.
constexpr auto kPageWatchInterval = std::chrono::milliseconds(200);
// Events are written to the stream at most this often: a fast worker's events then reach the
// browser as a few large messages a frame instead of thousands of small ones, which the page
// could not keep up with. The worker itself never waits for this.
constexpr auto kCoalescingInterval = std::chrono::milliseconds(8);
// An event stream holds a server thread for as long as it is open, so only this many are kept
// (the newest replace the oldest, as when a page is reloaded).
constexpr std::size_t kMaxEventStreams = 3;
// A stalled or half-sent request holds a thread until kRequestReadTimeout passes without a byte;
// the threads beyond the streams let the page's calls through meanwhile.
constexpr std::size_t kServerThreads = 32;
constexpr auto kRequestReadTimeout = std::chrono::seconds(2);
// How long an open connection may sit idle before its next request.
constexpr auto kIdleConnectionTimeout = std::chrono::seconds(2);

void refuse(httplib::Response& res) {
  res.status = 403;
  res.set_content("forbidden", "text/plain");
}

std::string join_records(const std::vector<std::string>& records) {
  std::string text = "data: [";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) text += ',';
    text += records[i];
  }
  return text + "]\n\n";
}

}  // namespace

struct WebShell::Impl {
  Impl(Dispatcher dispatcher, Platform& platform, std::shared_ptr<AppState> state, std::span<const EmbeddedFile> files)
      : dispatcher(std::move(dispatcher)),
        hub(std::make_shared<EventHub>(kMaxEventStreams)),
        platform(platform),
        workers(platform, state),
        context{this->platform, hub, std::move(state), workers},
        page(files),
        token(make_bridge_token()) {}

  void install_routes();
  void serve_page(const httplib::Request& req, httplib::Response& res) const;
  void serve_bridge_script(httplib::Response& res) const;
  void serve_invoke(const httplib::Request& req, httplib::Response& res);
  void serve_events(const httplib::Request& req, httplib::Response& res);

  Dispatcher dispatcher;
  std::shared_ptr<EventHub> hub;
  Platform& platform;
  Workers workers;
  CommandContext context;
  AssetTable page;
  std::string token;
  std::optional<RequestGuard> guard;
  std::atomic<int> exit_status{0};
  // Set when serving ends: calls still waiting for a server give up, so the threads end promptly.
  std::atomic<bool> stopping{false};
  std::optional<PageWatch::Times> page_watch_times;
  httplib::Server server;
};

void WebShell::Impl::install_routes() {
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server.set_read_timeout(kRequestReadTimeout);
  server.set_keep_alive_timeout(kIdleConnectionTimeout.count());
  // The page keeps to its own scripts, and no other site may frame it.
  server.set_default_headers({{"Content-Security-Policy", std::string(kPageContentSecurityPolicy)},
                              {"X-Frame-Options", "DENY"}});
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!guard->host_allowed(req.get_header_value("Host")) ||
        !guard->origin_allowed(req.get_header_value("Origin"), req.has_header("Origin"))) {
      refuse(res);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Post("/__bridge/invoke", [this](const httplib::Request& req, httplib::Response& res) { serve_invoke(req, res); });
  server.Get("/__bridge/events", [this](const httplib::Request& req, httplib::Response& res) { serve_events(req, res); });
  server.Get(std::string(kWebBridgeScriptPath), [this](const httplib::Request&, httplib::Response& res) {
    serve_bridge_script(res);
  });
  server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve_page(req, res); });
}

void WebShell::Impl::serve_page(const httplib::Request& req, httplib::Response& res) const {
  AssetResponse answer = answer_asset_request(req.target, page);
  if (answer.content_type == "text/html") answer.body = inject_into_page(answer.body, web_bridge_markup(token));
  res.status = answer.status;
  res.set_header("Access-Control-Allow-Origin", "http://" + req.get_header_value("Host"));
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(answer.body), answer.content_type.c_str());
}

void WebShell::Impl::serve_bridge_script(httplib::Response& res) const {
  auto script = AssetTable(launcher_bridge_files()).lookup("/web-bridge.js");
  if (!script || !script->ok()) {
    res.status = 500;
    return res.set_content("the bridge script is not embedded", "text/plain");
  }
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(*script).value(), "text/javascript");
}

void WebShell::Impl::serve_invoke(const httplib::Request& req, httplib::Response& res) {
  if (!guard->token_matches(req.get_header_value("X-Bridge-Token"))) return refuse(res);
  // Each call runs on its own server thread, so calls run side by side as they do in the window.
  const BridgeReply reply = [&] {
    const StopScope scope([this] { return stopping.load(); });
    return run_bridge_call(dispatcher, context, req.body);
  }();
  if (reply.exit_status) {
    // The command has done its work and asks the launcher to end: answer it, then stop serving.
    // Stopping closes the listening socket now; this reply is still written on its connection.
    exit_status = *reply.exit_status;
    stopping = true;
    hub->close();
    server.stop();
  }
  res.set_content(reply.to_json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void WebShell::Impl::serve_events(const httplib::Request& req, httplib::Response& res) {
  const std::string candidate =
      req.has_header("X-Bridge-Token") ? req.get_header_value("X-Bridge-Token") : req.get_param_value("token");
  if (!guard->token_matches(candidate)) return refuse(res);

  auto stream = hub->open_stream();
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [hub = hub, stream, opened = false, last_write = std::chrono::steady_clock::time_point{}](
          std::size_t, httplib::DataSink& sink) mutable {
        if (!opened) {
          opened = true;
          constexpr std::string_view hello = "retry: 1000\n: connected\n\n";
          return sink.write(hello.data(), hello.size());
        }
        std::this_thread::sleep_until(last_write + kCoalescingInterval);
        auto records = hub->take(*stream, kStreamLivenessInterval);
        // The launcher is ending or a newer stream took this one's place: close the connection
        // rather than wait for a client that may never read or send again.
        if (!records) return false;
        const auto now = std::chrono::steady_clock::now();
        if (records->empty()) {
          if (!sink.is_writable()) return false;                   // the page has gone
          if (now - last_write < kKeepAliveInterval) return true;  // nothing to write yet
        }
        last_write = now;
        const std::string text = records->empty() ? ": keep-alive\n\n" : join_records(*records);
        return sink.write(text.data(), text.size());
      },
      [hub = hub, stream](bool) { hub->close_stream(stream); });
}

WebShell::WebShell(Dispatcher dispatcher, Platform& platform, std::shared_ptr<AppState> state,
                   std::span<const EmbeddedFile> page_files)
    : impl_(std::make_unique<Impl>(std::move(dispatcher), platform, std::move(state), page_files)) {}

WebShell::~WebShell() { stop(); }

Result<std::string> WebShell::bind(int port) {
  if (impl_->token.empty()) return make_error("cannot make the bridge token: no secure random source");
  int bound = -1;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port("127.0.0.1");
  } else if (impl_->server.bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) return make_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  impl_->guard.emplace(bound, impl_->token);
  impl_->install_routes();
  return "http://127.0.0.1:" + std::to_string(bound) + "/";
}

Result<int> WebShell::run() {
  if (!impl_->guard) return make_error("the web shell is not bound to a port");
  std::jthread page_watcher;
  if (impl_->page_watch_times) {
    page_watcher = std::jthread([this, watch = PageWatch(*impl_->page_watch_times, PageWatch::Clock::now())](
                                    std::stop_token stopping) mutable {
      std::mutex mutex;
      std::condition_variable_any wake;
      std::unique_lock lock(mutex);
      // Wakes early only when asked to stop; that wait then answers true and the watch ends.
      while (!wake.wait_for(lock, stopping, kPageWatchInterval, [&] { return stopping.stop_requested(); })) {
        if (watch.window_gone(impl_->hub->open_streams(), PageWatch::Clock::now())) return stop();
      }
    });
  }
  const bool served = impl_->server.listen_after_bind();
  page_watcher = {};  // asks the watcher to stop and waits for it
  // No more calls come in: the jobs are asked to stop and waited for.
  impl_->workers.stop();
  if (!served) return make_error("the web shell stopped serving");
  return impl_->exit_status.load();
}

void WebShell::stop() {
  impl_->stopping = true;
  impl_->hub->close();
  impl_->server.stop();
}

void WebShell::end_when_page_closed(PageWatch::Times times) { impl_->page_watch_times = times; }

std::shared_ptr<EventSink> WebShell::events() const { return impl_->hub; }

const std::string& WebShell::token() const { return impl_->token; }

}  // namespace frostmarch
