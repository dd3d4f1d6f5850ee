#include "shell/web/web_shell.hpp"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <optional>
#include <thread>

#include "core/log.hpp"
#include "shell/host/launcher_host.hpp"
#include "shell/host/navigation_policy.hpp"
#include "shell/web/event_hub.hpp"
#include "shell/web/bridge_markup.hpp"
#include "shell/web/browser_session.hpp"
#include "shell/web/no_page_notice.hpp"
#include "shell/web/request_guard.hpp"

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

void refuse(httplib::Response& res, HeadVerdict verdict = HeadVerdict::Forbidden) {
  switch (verdict) {
    case HeadVerdict::BodyTooLarge:
      res.status = 413;
      return res.set_content("request body too large", "text/plain");
    case HeadVerdict::LengthRequired:
      res.status = 411;
      return res.set_content("a request body needs a Content-Length", "text/plain");
    case HeadVerdict::Forbidden:
    case HeadVerdict::Read:
      break;
  }
  res.status = 403;
  res.set_content("forbidden", "text/plain");
}

RequestHead head_of(const httplib::Request& req) {
  auto header = [&req](const char* name) -> std::optional<std::string_view> {
    const auto found = req.headers.find(name);
    if (found == req.headers.end()) return std::nullopt;
    return std::string_view(found->second);
  };
  RequestHead head;
  head.method = req.method;
  head.path = req.path;
  head.host = header("Host").value_or("");
  head.origin = header("Origin");
  head.cookies = header("Cookie").value_or("");
  // An event stream cannot send headers from a page, so it may bring the token as a parameter.
  if (auto token = header("X-Bridge-Token")) {
    head.token = *token;
  } else if (req.path == "/__bridge/events" && req.has_param("token")) {
    head.token = req.params.find("token")->second;
  }
  head.content_length = header("Content-Length");
  head.transfer_encoding = header("Transfer-Encoding").has_value();
  return head;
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
  Impl(std::vector<CommandSpec> commands, Platform& platform)
      : hub(std::make_shared<EventHub>(kMaxEventStreams)),
        host(std::move(commands), platform, hub),
        token(make_secret()),
        sessions(make_secret()) {}

  void install_routes();
  void open_session(const httplib::Request& req, httplib::Response& res);
  void serve_page(const httplib::Request& req, httplib::Response& res) const;
  void serve_bridge_script(httplib::Response& res) const;
  void serve_invoke(const httplib::Request& req, httplib::Response& res);
  void serve_events(const httplib::Request& req, httplib::Response& res);

  std::shared_ptr<EventHub> hub;
  LauncherHost host;
  std::string token;
  BrowserSessions sessions;
  std::optional<RequestGuard> guard;
  std::string address;  // the page's, once bound
  int port = 0;
  std::atomic<int> exit_status{0};
  std::function<void()> minimise_window;
  std::optional<PageWatch::Times> page_watch_times;
  std::function<void(const std::string&)> tell_no_page;
  httplib::Server server;
};

void WebShell::Impl::install_routes() {
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server.set_read_timeout(kRequestReadTimeout);
  server.set_keep_alive_timeout(kIdleConnectionTimeout.count());
  // One request a connection: a request refused from its head leaves its body unread, and only a
  // closed connection keeps the server from reading that body as the next request. Calls come
  // over loopback, where a new connection costs next to nothing.
  server.set_keep_alive_max_count(1);
  // The page keeps to its own scripts, and no other site may frame it.
  server.set_default_headers({{"Content-Security-Policy", std::string(kPageContentSecurityPolicy)},
                              {"X-Frame-Options", "DENY"}});
  // Both run once the head has been read and before any of the body is: a refused request is
  // answered and its connection closed with its body unread.
  server.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
    const HeadVerdict verdict = guard->judge(head_of(req));
    if (verdict == HeadVerdict::Read) return 100;
    refuse(res, verdict);
    return res.status;
  });
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const HeadVerdict verdict = guard->judge(head_of(req));
    if (verdict != HeadVerdict::Read) {
      refuse(res, verdict);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get(std::string(kSessionPath), [this](const httplib::Request& req, httplib::Response& res) { open_session(req, res); });
  server.Post("/__bridge/invoke", [this](const httplib::Request& req, httplib::Response& res) { serve_invoke(req, res); });
  server.Get("/__bridge/events", [this](const httplib::Request& req, httplib::Response& res) { serve_events(req, res); });
  server.Get(std::string(kWebBridgeScriptPath), [this](const httplib::Request&, httplib::Response& res) {
    serve_bridge_script(res);
  });
  server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve_page(req, res); });
}

// A browser's first request, with the one-time code of the address it was given: the session
// cookie, and on to the page, so that the code does not stay in the address bar. A browser that
// holds the session already (the address opened again) goes on to the page as well.
void WebShell::Impl::open_session(const httplib::Request& req, httplib::Response& res) {
  const bool opened = sessions.redeem(req.get_param_value("code"));
  res.set_header("Cache-Control", "no-store");
  if (!opened && !sessions.holds_session(req.get_header_value("Cookie"))) {
    res.status = 403;
    return res.set_content(
        "This launcher address has been used already, and each one opens the launcher once. Open the address the "
        "launcher gives next, or start the launcher again.",
        "text/plain");
  }
  if (opened) res.set_header("Set-Cookie", sessions.session_cookie());
  res.set_redirect("/", 303);
}

void WebShell::Impl::serve_page(const httplib::Request& req, httplib::Response& res) const {
  AssetResponse answer = answer_asset_request(req.target, host.page());
  if (answer.content_type == "text/html") answer.body = inject_into_page(answer.body, web_bridge_markup());
  res.status = answer.status;
  res.set_header("Access-Control-Allow-Origin", "http://" + req.get_header_value("Host"));
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(answer.body), answer.content_type.c_str());
}

void WebShell::Impl::serve_bridge_script(httplib::Response& res) const {
  auto script = LauncherHost::bridge_script("/web-bridge.js");
  if (!script) {
    res.status = 500;
    return res.set_content(script.error(), "text/plain");
  }
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(script).value(), "text/javascript");
}

void WebShell::Impl::serve_invoke(const httplib::Request& req, httplib::Response& res) {
  // Each call runs on its own server thread, so calls run side by side as they do in the window.
  const Reply reply = host.answer(req.body);
  if (reply.minimise_window && minimise_window) minimise_window();
  if (reply.exit_status) {
    // The command has done its work and asks the launcher to end: answer it, then stop serving.
    // Stopping closes the listening socket now; this reply is still written on its connection.
    exit_status = *reply.exit_status;
    host.stop_calls();
    hub->close();
    server.stop();
  }
  res.set_content(reply.to_json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void WebShell::Impl::serve_events(const httplib::Request&, httplib::Response& res) {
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

WebShell::WebShell(std::vector<CommandSpec> commands, Platform& platform)
    : impl_(std::make_unique<Impl>(std::move(commands), platform)) {}

WebShell::~WebShell() { stop(); }

Result<std::string> WebShell::bind(int port) {
  if (impl_->token.empty() || impl_->sessions.session().empty()) {
    return make_error("cannot make the bridge token: no secure random source");
  }
  int bound = -1;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port("127.0.0.1");
  } else if (impl_->server.bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) return make_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  impl_->sessions.set_port(bound);
  impl_->guard.emplace(bound, impl_->token, impl_->sessions);
  impl_->install_routes();
  impl_->port = bound;
  impl_->address = "http://127.0.0.1:" + std::to_string(bound) + "/";
  return impl_->address;
}

std::string WebShell::browser_address() {
  return impl_->address + std::string(kSessionPath).substr(1) + "?code=" + impl_->sessions.issue_code();
}

int WebShell::port() const { return impl_->port; }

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
        switch (watch.look(impl_->hub->open_streams(), PageWatch::Clock::now())) {
          case PageWatchVerdict::Wait:
            break;
          case PageWatchVerdict::TellNoPage:
            if (impl_->tell_no_page) impl_->tell_no_page(browser_address());
            break;
          case PageWatchVerdict::WindowClosed:
            return stop();
          case PageWatchVerdict::GiveUp:
            log_problem(no_page_give_up_text(impl_->address, *impl_->page_watch_times));
            impl_->exit_status = kNoPageExitStatus;
            return stop();
        }
      }
    });
  }
  const bool served = impl_->server.listen_after_bind();
  page_watcher = {};  // asks the watcher to stop and waits for it
  // No more calls come in: the jobs are asked to stop and waited for.
  impl_->host.stop();
  if (!served) return make_error("the web shell stopped serving");
  return impl_->exit_status.load();
}

void WebShell::stop() {
  impl_->host.stop_calls();
  impl_->hub->close();
  impl_->server.stop();
}

void WebShell::end_when_page_closed(PageWatch::Times times, std::function<void(const std::string&)> tell_no_page) {
  impl_->page_watch_times = times;
  impl_->tell_no_page = std::move(tell_no_page);
}

void WebShell::minimise_window_with(std::function<void()> minimise) { impl_->minimise_window = std::move(minimise); }

std::shared_ptr<EventSink> WebShell::events() const { return impl_->hub; }

const std::string& WebShell::token() const { return impl_->token; }

const std::string& WebShell::session() const { return impl_->sessions.session(); }

void WebShell::continue_session(std::string session) { impl_->sessions.take_over(std::move(session)); }

}  // namespace frostmarch
