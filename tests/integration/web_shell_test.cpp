// The web shell in-process on a free loopback port, driven over real HTTP.
#include "shell/web/web_shell.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include "app/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "shell/web/browser_session.hpp"
#include "support/fake_platform.hpp"
#include "support/silent_listener.hpp"
#include "support/streaming_client.hpp"

namespace frostmarch {
namespace {

using nlohmann::json;

// Holds wait_for_cdn calls until set.
std::atomic<bool> cdn_answers{false};

// The launcher's table plus a command that makes two workers send numbered events and one that
// ends the launcher, as a finished self-update does.
std::vector<CommandSpec> test_commands() {
  // The real commands stay in the table, so the tests can call them next to the added ones.
  auto table = launcher_commands();
  table.push_back({"emit_from_two_threads", {"count"}, [](const CommandContext& context, const CommandArgs& args) -> Result<json> {
                     const int count = std::stoi(args.at("count"));
                     for (const char* name : {"worker-a", "worker-b"}) {
                       // The threads are detached and outlive the call, so they hold copies of the
                       // sink's pointer, the name and the count instead of references into the
                       // handler. The reply goes out without waiting for their events.
                       std::thread([events = context.events, name, count] {
                         for (int i = 0; i < count; ++i) (void)emit_event(*events, name, json{{"seq", i}});
                       }).detach();
                     }
                     return json(nullptr);
                   }});
  // Polls the global flag, so the call occupies its thread until a test sets cdn_answers.
  table.push_back({"wait_for_cdn", {}, [](const CommandContext&, const CommandArgs&) -> Result<json> {
                     while (!cdn_answers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     return json("late");
                   }});
  // The 3 comes back as the result of run(), while the caller sees a plain success with a null
  // value.
  table.push_back({"end_launcher", {}, [](const CommandContext&, const CommandArgs&) -> Result<CommandReply> {
                     return CommandReply::then_exit(3);
                   }});
  // The caller gets "started" as the value, and the window's minimise callback, if one is set,
  // runs once.
  table.push_back({"minimise_after", {}, [](const CommandContext&, const CommandArgs&) -> Result<CommandReply> {
                     return CommandReply::then_minimise("started");
                   }});
  return table;
}

// Each test gets a shell of its own, serving on a second thread, and a client with the port
// already filled in.
class WebShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_ = std::make_unique<WebShell>(test_commands(), platform_);
    // Port 0 lets the system pick a free one, so tests running side by side do not collide.
    // Binding happens before the thread starts, which makes the port known here.
    auto address = shell_->bind(0);
    ASSERT_TRUE(address.ok()) << address.error();
    port_ = std::stoi(address->substr(std::string("http://127.0.0.1:").size()));
    server_ = std::thread([this] { served_ = shell_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    // Waits for the first answer, with up to 100 tries 10 ms apart, since run() starts on another
    // thread.
    for (int i = 0; i < 100 && !client_->Get("/"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void TearDown() override {
    // Comes before the join, because run() returns only once the shell is told to stop. A test
    // that stopped the shell itself makes this a second call.
    shell_->stop();
    // Some tests join the thread themselves, and a failed bind leaves it unstarted; joining then
    // would throw.
    if (server_.joinable()) server_.join();
  }

  httplib::Result invoke(const json& call, httplib::Headers headers = {}) {
    // Fills in the right token only where the caller gave none. Headers is a multimap, so adding
    // it regardless would send two. A caller that passes an empty token has that one sent.
    if (!headers.count("X-Bridge-Token")) headers.emplace("X-Bridge-Token", shell_->token());
    return client_->Post("/__bridge/invoke", headers, call.dump(), "application/json");
  }
  // For calls that must be answered with 200, which includes commands that fail: their failure
  // stands in the body as "ok": false. Without any response it records the failure and returns a
  // null value, as ASSERT cannot be used in a function that returns one.
  json invoke_reply(const json& call) {
    auto res = invoke(call);
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, 200);
    return json::parse(res->body);
  }
  std::string host(const std::string& name) const { return name + ":" + std::to_string(port_); }

  // Declared before shell_, so it is destroyed after the shell that was built on it.
  testing::FakePlatform platform_;
  std::unique_ptr<WebShell> shell_;
  std::thread server_;
  // Written by the server thread, so read it only after joining that thread. It starts as an
  // error, so a run() that never returned cannot pass for a success.
  Result<int> served_ = make_error("not served");
  std::unique_ptr<httplib::Client> client_;
  int port_ = 0;
};

TEST_F(WebShellTest, ServesThePageWithTheBridgeWrittenIn) {
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(page->get_header_value("Access-Control-Allow-Origin"), "http://" + host("127.0.0.1"));
  // The bridge comes as a script of this origin, ahead of the page's own.
  EXPECT_LT(page->body.find("<script src=\"/__bridge/bridge.js\"></script>"), page->body.find("src/main.js"));
  EXPECT_EQ(page->body.find("<script>"), std::string::npos);  // nothing inline

  auto bridge = client_->Get("/__bridge/bridge.js");
  ASSERT_TRUE(bridge);
  EXPECT_EQ(bridge->status, 200);
  EXPECT_EQ(bridge->get_header_value("Content-Type"), "text/javascript");
  EXPECT_NE(bridge->body.find("window.__frostmarch_ipc"), std::string::npos);
  EXPECT_NE(bridge->body.find("__frostmarch_bridge_token"), std::string::npos);

  // The query is no part of the file's name: "?v=2" still finds the script and its type.
  auto script = client_->Get("/src/main.js?v=2");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript");
  // Any program on the computer can fetch what the shell serves: none of it holds a secret.
  for (const auto* res : {&page, &bridge, &script}) {
    EXPECT_EQ((*res)->body.find(shell_->token()), std::string::npos);
    EXPECT_EQ((*res)->body.find(shell_->session()), std::string::npos);
    EXPECT_FALSE((*res)->has_header("Set-Cookie"));
  }
  // Every answer keeps the page to its own scripts and out of other sites' frames.
  for (const auto* res : {&page, &bridge, &script}) {
    const std::string policy = (*res)->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    EXPECT_EQ((*res)->get_header_value("X-Frame-Options"), "DENY");
  }

  // A path that names no file is answered with HTML and 200 instead of a 404.
  auto missing_image = client_->Get("/src/images/none.png");
  ASSERT_TRUE(missing_image);
  EXPECT_EQ(missing_image->status, 200);
  EXPECT_EQ(missing_image->get_header_value("Content-Type"), "text/html");
}

TEST_F(WebShellTest, CallsReachTheCommandTableAndBack) {
  EXPECT_EQ(invoke_reply({{"cmd", "is_launcher_dev"}}), (json{{"ok", true}, {"value", false}}));
  // An empty "args" and none at all mean the same for a command without arguments.
  EXPECT_EQ(invoke_reply({{"cmd", "is_launcher_dev"}, {"args", json::object()}}), (json{{"ok", true}, {"value", false}}));

  // The blanks around the address are trimmed before it is opened, and the & in its query
  // survives.
  EXPECT_EQ(invoke_reply({{"cmd", "open_browser_url"}, {"args", {{"url", "  https://frostmarch.example/a?b=1&c=2  "}}}}),
            (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(platform_.opened_urls(), std::vector<std::string>{"https://frostmarch.example/a?b=1&c=2"});
}

TEST_F(WebShellTest, ACallWaitingForTheCdnHoldsUpNoOtherCall) {
  // The flag is global to the test program, so an earlier run may have left it set.
  cdn_answers = false;
  // The waiting call needs its own client and thread: client_ is used for the calls that must get
  // through meanwhile, and Post blocks until its answer comes.
  std::thread waiting([this] {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30);
    auto res = client.Post("/__bridge/invoke", {{"X-Bridge-Token", shell_->token()}},
                           json{{"cmd", "wait_for_cdn"}}.dump(), "application/json");
    EXPECT_TRUE(res && json::parse(res->body) == (json{{"ok", true}, {"value", "late"}}));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first call is under way
  EXPECT_EQ(invoke_reply({{"cmd", "is_launcher_dev"}}), (json{{"ok", true}, {"value", false}}));
  EXPECT_EQ(invoke_reply({{"cmd", "get_display_modes"}})["ok"], true);
  // Released only after the other two calls have returned, which shows they did not queue behind
  // the waiting one. The checks above are EXPECTs, so this line and the join are reached even when
  // they fail.
  cdn_answers = true;
  waiting.join();
}

TEST_F(WebShellTest, BadCallsAreRejectedWithATextAndRunNothing) {
  // The checks after the loop pick cases by position: 1 is the argument of the wrong type, 2 the
  // address the handler refuses. Keep those places when adding a case.
  const json cases[] = {
      {{"cmd", "open_browser_url"}},                                   // argument missing
      {{"cmd", "open_browser_url"}, {"args", {{"url", 42}}}},          // not a string
      {{"cmd", "open_browser_url"}, {"args", {{"url", "ftp://x"}}}},   // handler's own failure
      {{"cmd", "IS_LAUNCHER_DEV"}},                                    // not in the table
      {{"args", json::object()}},                                      // no command name
  };
  for (const json& call : cases) {
    const json reply = invoke_reply(call);
    // The default of true makes a reply without "ok" count as a failure of the test.
    EXPECT_EQ(reply.value("ok", true), false) << call.dump();
    EXPECT_TRUE(reply["error"].is_string() && !reply["error"].get<std::string>().empty()) << call.dump();
  }
  const json argument_error = invoke_reply(cases[1]);
  // The text must name both the argument and the command, so that a caller can tell which call was
  // wrong.
  EXPECT_NE(argument_error["error"].get<std::string>().find("url"), std::string::npos);
  EXPECT_NE(argument_error["error"].get<std::string>().find("open_browser_url"), std::string::npos);
  EXPECT_EQ(invoke_reply(cases[2])["error"], "Invalid URL");
  EXPECT_EQ(invoke_reply(cases[2])["kind"], "invalid-call");
  // Three of the cases call open_browser_url; none of them may get as far as the platform.
  EXPECT_TRUE(platform_.opened_urls().empty());

  // The body breaks off after the colon and is no JSON, yet the reply must still be JSON with
  // "ok": false.
  auto garbage = client_->Post("/__bridge/invoke", {{"X-Bridge-Token", shell_->token()}}, "{\"cmd\":", "application/json");
  ASSERT_TRUE(garbage);
  EXPECT_EQ(json::parse(garbage->body)["ok"], false);
}

TEST_F(WebShellTest, RefusesCallersWithoutTokenOrFromForeignHostsAndOrigins) {
  struct Case {
    const char* what;
    httplib::Headers headers;
  };
  // invoke() adds the right token to each case that sets none, so the host and origin cases are
  // refused for that one header alone. The cases without a valid token set it to a wrong or empty
  // value themselves.
  const std::vector<Case> refused = {
      {"wrong token", {{"X-Bridge-Token", std::string(64, '0')}}},
      {"empty token", {{"X-Bridge-Token", ""}}},
      {"foreign host", {{"Host", "evil.example:" + std::to_string(port_)}}},
      {"other port", {{"Host", "127.0.0.1:" + std::to_string(port_ + 1)}}},
      {"host without port", {{"Host", "localhost"}}},
      {"foreign origin", {{"Origin", "http://evil.example"}}},
      {"null origin", {{"Origin", "null"}}},
      {"https origin", {{"Origin", "https://" + host("127.0.0.1")}}},
      {"look-alike origin", {{"Origin", "http://" + host("127.0.0.1.evil.example")}}},
      {"origin with user information", {{"Origin", "http://" + host("127.0.0.1") + "@evil.example"}}},
      {"no token, a wrong session", {{"X-Bridge-Token", ""}, {"Cookie", "frostmarch-session-" + std::to_string(port_) + "=" + std::string(64, '0')}}},
      {"no token, the session under another port's name",
       {{"X-Bridge-Token", ""}, {"Cookie", "frostmarch-session-" + std::to_string(port_ + 1) + "=" + shell_->session()}}},
  };
  for (const Case& c : refused) {
    // Uses a command that leaves a trace: had any of these calls run, the address would show up in
    // opened_urls() below.
    auto res = invoke({{"cmd", "open_browser_url"}, {"args", {{"url", "https://x.example"}}}}, c.headers);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, 403) << c.what;
  }
  auto no_token = client_->Post("/__bridge/invoke", json{{"cmd", "is_launcher_dev"}}.dump(), "application/json");
  ASSERT_TRUE(no_token);
  EXPECT_EQ(no_token->status, 403);
  EXPECT_TRUE(platform_.opened_urls().empty());

  // The event stream has the token in its address instead of a header; missing and wrong are
  // refused alike.
  for (const std::string& path : std::vector<std::string>{"/__bridge/events", "/__bridge/events?token=" + std::string(64, 'f')}) {
    auto events = client_->Get(path.c_str());
    ASSERT_TRUE(events);
    EXPECT_EQ(events->status, 403) << path;
  }
  // The host is checked for the page as well, not only for the bridge.
  auto foreign_page = client_->Get("/", {{"Host", "evil.example"}});
  ASSERT_TRUE(foreign_page);
  EXPECT_EQ(foreign_page->status, 403);

  // Both loopback names of this server pass.
  auto res = invoke({{"cmd", "is_launcher_dev"}}, {{"Host", host("localhost")}, {"Origin", "http://" + host("localhost")}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// A browser comes in through the one-time address the launcher opens or prints: the code opens a
// session cookie once and is worthless afterwards.
TEST_F(WebShellTest, AOneTimeCodeOpensABrowserSessionOnce) {
  const std::string address = shell_->browser_address();
  const std::string prefix = "http://" + host("127.0.0.1") + "/__bridge/session?code=";
  // rfind with position 0 matches only at the start, which makes this a "starts with".
  ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
  const std::string target = address.substr(std::string("http://").size() + host("127.0.0.1").size());

  auto opened = client_->Get(target.c_str());
  ASSERT_TRUE(opened);
  // The client does not follow redirects unless told to, so the 303 and its cookie can be examined
  // here.
  EXPECT_EQ(opened->status, 303);
  EXPECT_EQ(opened->get_header_value("Location"), "/");
  const std::string cookie = opened->get_header_value("Set-Cookie");
  // Browsers share cookies between all ports of a host. With the port in the name, two launchers
  // on one computer do not overwrite each other's session.
  const std::string name_and_value = "frostmarch-session-" + std::to_string(port_) + "=" + shell_->session();
  // Compared whole, so a dropped or added attribute fails. HttpOnly hides the cookie from scripts,
  // and SameSite=Strict keeps browsers from sending it with requests that other sites start.
  EXPECT_EQ(cookie, name_and_value + "; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(address.find(shell_->session()), std::string::npos);  // the code is not the session

  // The cookie opens the bridge, calls and events alike, without the window's token.
  const httplib::Headers session = {{"Cookie", "theme=dark; " + name_and_value}};
  // Sent without invoke(), which would add the token and hide whether the cookie alone is enough.
  // The unrelated "theme" cookie in front shows that the session is found among others.
  auto call = client_->Post("/__bridge/invoke", session, json{{"cmd", "is_launcher_dev"}}.dump(), "application/json");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->status, 200);
  EXPECT_EQ(json::parse(call->body), (json{{"ok", true}, {"value", false}}));
  httplib::Client events("127.0.0.1", port_);
  // The stream has no end of its own, so the request is broken off after the head. Get then
  // reports a cancelled request, and the status has to be carried out through this variable.
  int events_status = 0;
  (void)events.Get(
      "/__bridge/events", session,
      [&](const httplib::Response& response) {
        events_status = response.status;
        return false;  // the head is enough
      },
      [](const char*, std::size_t) { return false; });
  EXPECT_EQ(events_status, 200);

  // Used once, the code opens nothing more; a browser that holds the session goes on to the page.
  auto again = client_->Get(target.c_str());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 403);
  EXPECT_FALSE(again->has_header("Set-Cookie"));
  EXPECT_NE(again->body.find("used already"), std::string::npos) << again->body;
  // The same used code, now with the session cookie: the browser is sent on to the page and gets
  // no second cookie.
  auto reopened = client_->Get(target.c_str(), session);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->status, 303);
  EXPECT_FALSE(reopened->has_header("Set-Cookie"));
  // Neither the window's token nor the session value works in place of a code, and an empty one
  // does not either.
  for (const std::string& guess : {std::string(""), std::string(64, 'a'), shell_->token(), shell_->session()}) {
    auto refused = client_->Get((std::string(kSessionPath) + "?code=" + guess).c_str());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << guess;
  }
  // Each address has a code of its own.
  EXPECT_NE(shell_->browser_address(), address);
}

// A request is judged from its head: one that may not reach the bridge, or whose body is larger
// than any call, is answered and closed before its body is read, however much the client sends.
TEST_F(WebShellTest, ARequestRefusedByItsHeadIsClosedBeforeItsBodyIsRead) {
  struct Case {
    const char* what;
    std::string head;
    int status;
  };
  // Holds no blank line yet; each case adds its headers and then the "\r\n" that ends the head.
  const std::string start = "POST /__bridge/invoke HTTP/1.1\r\nHost: " + host("127.0.0.1") + "\r\n";
  const std::string token = "X-Bridge-Token: " + shell_->token() + "\r\n";
  // 1073741824 is 1 GiB, the same amount send_while_reading is given below as 1ull << 30.
  const std::string gib = "Content-Length: 1073741824\r\n";
  // Who is asking is judged before the size: without the token, 1 GiB gives 403, not 413. With it,
  // 65536 bytes is the cap, so 65537 gives 413. A body whose length the head does not state cannot
  // be judged this way and gives 411.
  const std::vector<Case> cases = {
      {"no token", start + gib + "\r\n", 403},
      {"no token, expecting 100-continue", start + gib + "Expect: 100-continue\r\n\r\n", 403},
      {"foreign origin", start + token + "Origin: http://evil.example\r\n" + gib + "\r\n", 403},
      {"with the token, larger than any call", start + token + gib + "\r\n", 413},
      {"with the token, a length one past the cap", start + token + "Content-Length: 65537\r\n\r\n", 413},
      {"with the token, chunked", start + token + "Transfer-Encoding: chunked\r\n\r\n", 411},
      {"with the token, no length", start + token + "\r\n", 411},
  };
  for (const Case& c : cases) {
    const auto answer = testing::send_while_reading(port_, c.head, 1ull << 30);
    // The space after the code belongs to the match, so only the exact three-digit status passes.
    EXPECT_EQ(answer.status_line.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.what << ": " << answer.status_line;
    EXPECT_TRUE(answer.closed) << c.what;
    // What the client got into the socket's buffers before the server closed it: far below the body.
    EXPECT_LT(answer.body_bytes_sent, 16u << 20) << c.what;
  }
  // The refused connections must not have cost the server its ability to answer.
  EXPECT_EQ(invoke_reply({{"cmd", "is_launcher_dev"}}), (json{{"ok", true}, {"value", false}}));
}

// Reads the event stream on its own connection and collects the records.
class EventStreamReader {
 public:
  // The thread starts in the body, not in the initialiser list: by then all members are built,
  // including the mutex and buffer that are declared after thread_. Get stays in this thread for
  // as long as the stream is open.
  EventStreamReader(int port, const std::string& token) : client_("127.0.0.1", port) {
    thread_ = std::thread([this, token] {
      client_.Get(("/__bridge/events?token=" + token).c_str(), [this](const char* data, std::size_t size) {
        // Guards buffer_, records_ and connected_, which the test's thread looks at through
        // wait().
        std::lock_guard lock(mutex_);
        buffer_.append(data, size);
        // A chunk may end in the middle of a message, so only text up to a blank line is taken and
        // the rest waits for the next chunk. From ": connected\n\ndata: [" the first 13 characters
        // are handled and erased, and "data: [" stays.
        for (std::size_t end; (end = buffer_.find("\n\n")) != std::string::npos; buffer_.erase(0, end + 2)) {
          const std::string message = buffer_.substr(0, end);
          // A line that starts with a colon is a comment in an event stream: a browser skips it,
          // and here it tells that the stream is open.
          if (message.find(": connected") != std::string::npos) connected_ = true;
          if (message.rfind("data: ", 0) == 0) {
            // One message carries a JSON array of records after the 6 characters of "data: "; they
            // are appended in the order they came.
            for (auto& record : json::parse(message.substr(6))) records_.push_back(record);
          }
        }
        changed_.notify_all();
        // Ends the request when the next chunk arrives after stop_ is set; a quiet stream needs
        // the client's stop() as well.
        return !stop_;
      });
    });
  }
  // The order matters: stop() breaks off a Get that waits for data, and without it the join would
  // wait on a stream that stays open.
  ~EventStreamReader() {
    stop_ = true;
    client_.stop();
    thread_.join();
  }
  // The condition runs with the mutex held, so it may read connected() and records() but must not
  // lock again. Returns false if it still does not hold after 20 seconds.
  bool wait(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), done);
  }
  bool connected() const { return connected_; }
  // Takes no lock. Read it inside wait(), or afterwards when no further records are due.
  const std::vector<json>& records() const { return records_; }

 private:
  httplib::Client client_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string buffer_;
  std::vector<json> records_;
  bool connected_ = false;
  // Atomic because the destructor sets it without taking the mutex.
  std::atomic<bool> stop_{false};
};

TEST_F(WebShellTest, EventsFromTwoThreadsArriveInEachThreadsOrder) {
  constexpr int kCount = 2000;
  EventStreamReader reader(port_, shell_->token());
  // The stream must be open before the workers start, since events sent without one are lost.
  ASSERT_TRUE(reader.wait([&] { return reader.connected(); }));

  EXPECT_EQ(invoke_reply({{"cmd", "emit_from_two_threads"}, {"args", {{"count", std::to_string(kCount)}}}})["ok"], true);
  ASSERT_TRUE(reader.wait([&] { return reader.records().size() == 2 * kCount; })) << reader.records().size();

  // Holds the next number due from each worker, starting at 0. The two may interleave freely, but
  // a lost, repeated or swapped event makes its worker's number differ.
  std::map<std::string, int> next;
  for (const json& record : reader.records()) {
    const std::string name = record["event"];
    ASSERT_TRUE(name == "worker-a" || name == "worker-b") << record.dump();
    EXPECT_EQ(record["payload"]["seq"], next[name]++) << name;
  }
  EXPECT_EQ(next["worker-a"], kCount);
  EXPECT_EQ(next["worker-b"], kCount);
}

TEST_F(WebShellTest, EventsSentWhileNoStreamIsOpenAreDropped) {
  // Sending succeeds even though nobody receives the event: a missing page is no error for the
  // sender.
  EXPECT_TRUE(emit_event(*shell_->events(), "client-download-progress", json{{"bytesDownloaded", 1}}).ok());
  EventStreamReader reader(port_, shell_->token());
  ASSERT_TRUE(reader.wait([&] { return reader.connected(); }));
  EXPECT_TRUE(emit_event(*shell_->events(), "patch-install-done", done_payload(Status{})).ok());
  ASSERT_TRUE(reader.wait([&] { return !reader.records().empty(); }));
  // Exactly one: the earlier event was not kept back and delivered on connecting.
  ASSERT_EQ(reader.records().size(), 1u);
  // A success is sent as the pair [true, null].
  EXPECT_EQ(reader.records()[0], (json{{"event", "patch-install-done"}, {"payload", {true, nullptr}}}));
}

// A loopback connection that sends `text` and then neither sends nor reads anything more.
class StalledConnection {
 public:
  // sent_ is true only if the socket opened, connected and took the whole text; the && chain skips
  // the later calls after a failure. MSG_NOSIGNAL turns a connection closed by the server into an
  // error instead of a SIGPIPE that would end the test program.
  StalledConnection(int port, const std::string& text) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sent_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  ~StalledConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The object owns its descriptor; a copy would close the same number a second time.
  StalledConnection(const StalledConnection&) = delete;
  StalledConnection& operator=(const StalledConnection&) = delete;
  bool sent() const { return sent_; }

 private:
  int fd_;
  bool sent_ = false;
};

TEST_F(WebShellTest, StreamsThatNeverReadAndHalfSentRequestsLeaveThePageWorking) {
  const std::string host_line = "Host: " + host("127.0.0.1") + "\r\n";
  // A list builds each connection in place and never moves it, which a type without copy or move
  // needs.
  std::list<StalledConnection> stalled;
  for (int i = 0; i < 16; ++i) {
    // A complete request: the stream opens, but its client never reads what is sent.
    stalled.emplace_back(port_, "GET /__bridge/events?token=" + shell_->token() + " HTTP/1.1\r\n" + host_line + "\r\n");
  }
  for (int i = 0; i < 12; ++i) {
    stalled.emplace_back(port_, "POST /__bridge/invoke HTTP/1.1\r\n" + host_line);  // the head never ends
    // Announces 100 bytes and sends 7, so the server is left waiting for the other 93.
    stalled.emplace_back(port_, "POST /__bridge/invoke HTTP/1.1\r\n" + host_line +
                                    "Content-Length: 100\r\n\r\n{\"cmd\":");  // nor does the body
  }
  // All 16 + 24 = 40 connections must be in place before the time is taken.
  for (const StalledConnection& connection : stalled) ASSERT_TRUE(connection.sent());

  // Longer than the 5 seconds allowed below, so a slow answer shows up as a time that is too long
  // and not as a missing reply.
  client_->set_read_timeout(30);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(invoke_reply({{"cmd", "is_launcher_dev"}}), (json{{"ok", true}, {"value", false}}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // A page opening its stream now, as after a reload, gets its events.
  EventStreamReader reader(port_, shell_->token());
  ASSERT_TRUE(reader.wait([&] { return reader.connected(); }));
  EXPECT_TRUE(emit_event(*shell_->events(), "patch-install-done", done_payload(Status{})).ok());
  ASSERT_TRUE(reader.wait([&] { return !reader.records().empty(); }));
}

TEST_F(WebShellTest, ACommandThatEndsTheLauncherIsAnsweredBeforeTheShellStops) {
  // The open stream is part of the test: ending the launcher has to end it as well, or run() would
  // not return.
  EventStreamReader reader(port_, shell_->token());
  ASSERT_TRUE(reader.wait([&] { return reader.connected(); }));

  EXPECT_EQ(invoke_reply({{"cmd", "end_launcher"}}), (json{{"ok", true}, {"value", nullptr}}));
  server_.join();  // returns only once the open event stream has ended too
  ASSERT_TRUE(served_.ok()) << served_.error();
  EXPECT_EQ(*served_, 3);
  // Nothing listens there any more, so the request fails without a response.
  EXPECT_FALSE(httplib::Client("127.0.0.1", port_).Get("/"));  // the port is free for the next launcher
}

TEST_F(WebShellTest, StoppingEndsTheCallsThatWaitForACdnThatNeverAnswers) {
  testing::SilentListener cdn;
  // Set after the shell has started, and still used: the address is looked up when the call runs.
  platform_.env["WOW_LAUNCHER_CDN"] = cdn.base_url() + "/wow-updates";
  std::thread start_up([this] {
    httplib::Client client("127.0.0.1", port_);
    // The client must not give up first, or the call would end for another reason than the stop.
    client.set_read_timeout(60);
    (void)client.Post("/__bridge/invoke", {{"X-Bridge-Token", shell_->token()}}, json{{"cmd", "get_news"}}.dump(),
                      "application/json");
  });
  // Waits up to about 20 seconds (2000 times 10 ms) for the call to reach the CDN; stopping
  // earlier would test nothing.
  for (int i = 0; i < 2000 && cdn.connections() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(cdn.connections(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto asked = std::chrono::steady_clock::now();
  shell_->stop();
  server_.join();  // the server's threads, the waiting call's among them, have ended
  // Far below the 30 s a document request may take.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
  start_up.join();
}

// In a browser window the shell watches for its page, waiting minutes for the first one. A command
// that ends the launcher before any page has connected (an update asked for from outside the page)
// still ends it at once: a launcher that lingered would hold its file against the update's swap.
TEST(WebShellPageWatch, ACommandThatEndsTheLauncherEndsItBeforeAnyPageHasConnected) {
  testing::FakePlatform platform;
  WebShell shell(test_commands(), platform);
  // Has to be set before the shell runs, which is why this test builds its own instead of using
  // the fixture, whose shell is already serving.
  shell.end_when_page_closed({}, {});
  auto address = shell.bind(0);
  ASSERT_TRUE(address.ok()) << address.error();
  auto served = std::async(std::launch::async, [&shell] { return shell.run(); });
  httplib::Client client("127.0.0.1", std::stoi(address->substr(std::string("http://127.0.0.1:").size())));
  // Fetches the page but opens no event stream.
  for (int i = 0; i < 100 && !client.Get("/"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  const auto reply = client.Post("/__bridge/invoke", {{"X-Bridge-Token", shell.token()}},
                                 json{{"cmd", "end_launcher"}}.dump(), "application/json");
  ASSERT_TRUE(reply);
  // The wait is bounded so that a shell still watching for its page fails the test instead of
  // being waited for.
  ASSERT_EQ(served.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the shell ran on";
  const auto status = served.get();
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(*status, 3);
}

TEST(WebShellWindow, AMinimiseRequestReachesTheLaunchersWindowAndABrowsersIsLeftAlone) {
  for (const bool own_window : {true, false}) {
    SCOPED_TRACE(own_window ? "the launcher's own window" : "a browser's window");
    testing::FakePlatform platform;
    WebShell shell(test_commands(), platform);
    // Atomic because the callback runs on one of the shell's threads while the test reads the
    // count here.
    std::atomic<int> minimised{0};
    // In the second round no callback is set, and the request has nothing to act on.
    if (own_window) shell.minimise_window_with([&minimised] { ++minimised; });
    auto address = shell.bind(0);
    ASSERT_TRUE(address.ok()) << address.error();
    auto served = std::async(std::launch::async, [&shell] { return shell.run(); });
    httplib::Client client("127.0.0.1", std::stoi(address->substr(std::string("http://127.0.0.1:").size())));
    for (int i = 0; i < 100 && !client.Get("/"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const auto reply = client.Post("/__bridge/invoke", {{"X-Bridge-Token", shell.token()}},
                                   json{{"cmd", "minimise_after"}}.dump(), "application/json");
    ASSERT_TRUE(reply);
    // The reply is the same with and without a window of its own, so the page cannot tell the two
    // apart by it.
    EXPECT_EQ(json::parse(reply->body), (json{{"ok", true}, {"value", "started"}}));
    // Read as soon as the reply is in, so the callback has to run before the reply goes out.
    EXPECT_EQ(minimised.load(), own_window ? 1 : 0);
    // The launcher runs on, minimised or not.
    EXPECT_TRUE(client.Get("/"));
    // Without this the get() below would wait for a run() that has no reason to return.
    shell.stop();
    ASSERT_TRUE(served.get().ok());
  }
}

}  // namespace
}  // namespace frostmarch
