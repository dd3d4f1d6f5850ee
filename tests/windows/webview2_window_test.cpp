// The launcher's WebView2 window with the test double of the runtime (webview2_double.dll) in this
// process under Wine, showing the page of a real web shell on loopback: the start-up order, what
// the window does with the page's navigations, new windows and close requests, the bridge the
// page then talks to, and the runtime failing to start.
// httplib brings winsock2.h, which must come before windows.h.
#include <httplib.h>

#include "shell/webview2/webview2_window.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/assets.hpp"
#include "app/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "commands/event_sink.hpp"
#include "platform/win32_text.hpp"
#include "shell/web/web_shell.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_folder.hpp"
#include "webview2_double/webview2_double.hpp"

namespace frostmarch {
namespace {

using nlohmann::json;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The double, loaded once: the window loads the same module by the same path.
struct Double {
  HMODULE module = LoadLibraryW(std::filesystem::path(FROSTMARCH_WEBVIEW2_DOUBLE).c_str());
  template <class Function>
  Function get(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  webview2_double_fail_function fail = get<webview2_double_fail_function>("webview2_double_fail");
  webview2_double_reset_function reset = get<webview2_double_reset_function>("webview2_double_reset");
  webview2_double_calls_function calls_text = get<webview2_double_calls_function>("webview2_double_calls");
  webview2_double_navigate_function navigate = get<webview2_double_navigate_function>("webview2_double_navigate");
  webview2_double_new_window_function new_window = get<webview2_double_new_window_function>("webview2_double_new_window");
  webview2_double_close_from_page_function close_from_page =
      get<webview2_double_close_from_page_function>("webview2_double_close_from_page");

  std::vector<std::string> calls() const { return lines_of(calls_text()); }
};

const Double& the_double() {
  static const Double loaded;
  return loaded;
}

// Runs this thread's messages, as the window's loop does, until `done` or ten seconds have passed.
template <class Done>
bool pump_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool contains_call(const std::vector<std::string>& calls, const std::string& start) {
  return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(start, 0) == 0; });
}

class WebView2WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(the_double().module, nullptr) << "cannot load " << FROSTMARCH_WEBVIEW2_DOUBLE;
    the_double().reset();
    the_double().fail("");
    address_ = shell_.bind(0).value();
    server_ = std::thread([this] { (void)shell_.run(); });
  }
  void TearDown() override {
    shell_.stop();
    server_.join();
  }

  PageWindowSettings settings() {
    return {.title = L"WoW Frostmarch Launcher",
            .size = size_,
            .data_folder = folder_.path() / "webview2",
            .window_state_file = folder_.path() / "window-state.json",
            .open_in_browser = [this](const std::string& address) { opened_.push_back(address); }};
  }

  // The window with the page shown, once the page's own navigation has been let through.
  std::unique_ptr<WebView2Window> shown_window() {
    auto window = WebView2Window::create(FROSTMARCH_WEBVIEW2_DOUBLE, settings());
    EXPECT_TRUE(window.ok()) << window.error();
    if (!window) return nullptr;
    const auto shown = (*window)->show(address_, shell_.token());
    EXPECT_TRUE(shown.ok()) << shown.error();
    EXPECT_TRUE(pump_until([] { return contains_call(the_double().calls(), "NavigationStarting"); }));
    return std::move(window).value();
  }

  std::string origin() const { return address_.substr(0, address_.size() - 1); }

  testing::FakePlatform platform_;
  WebShell shell_{launcher_commands(), platform_};
  std::string address_;
  std::thread server_;
  testing::TempFolder folder_;
  std::vector<std::string> opened_;
  SIZE size_{1280, 720};
};

TEST_F(WebView2WindowTest, StartsTheRuntimeSetsTheWebViewUpAndOpensThePageInOrder) {
  auto window = shown_window();
  ASSERT_TRUE(window);
  const std::vector<std::string> expected = {
      "CreateWebViewEnvironmentWithOptionsInternal true runtime type 0 data " + (folder_.path() / "webview2").string(),
      "Environment.CreateCoreWebView2Controller in FrostmarchLauncherWindow",
      "Controller.get_CoreWebView2",
      "WebView.get_Settings",
      "Settings.put_AreDevToolsEnabled 0",
      "Settings.put_AreDefaultContextMenusEnabled 0",
      "Settings.put_AreHostObjectsAllowed 0",
      "Settings.put_IsZoomControlEnabled 0",
      "WebView.AddScriptToExecuteOnDocumentCreated ",
      "WebView.add_NavigationStarting",
      "WebView.add_NewWindowRequested",
      "WebView.add_WindowCloseRequested",
      "Controller.put_Bounds ",
      "WebView.Navigate " + address_,
      "NavigationStarting " + address_ + ": followed",
  };
  // In this order; the bounds are set again whenever the window's size changes.
  auto calls = the_double().calls();
  calls.erase(std::unique(calls.begin(), calls.end(), [](const std::string& a, const std::string& b) {
                return a.rfind("Controller.put_Bounds", 0) == 0 && b.rfind("Controller.put_Bounds", 0) == 0;
              }),
              calls.end());
  ASSERT_EQ(calls.size(), expected.size()) << the_double().calls_text();
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(calls[i].rfind(expected[i], 0), 0u) << calls[i];

  // The window: the launcher's title, maximised, no smaller than its minimum.
  const HWND shown = FindWindowW(L"FrostmarchLauncherWindow", nullptr);
  ASSERT_NE(shown, nullptr);
  wchar_t title[64] = L"";
  GetWindowTextW(shown, title, 64);
  EXPECT_STREQ(title, L"WoW Frostmarch Launcher");
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_TRUE(IsZoomed(shown));
  MINMAXINFO limits{};
  SendMessageW(shown, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_GE(limits.ptMinTrackSize.x, 480);
  EXPECT_GE(limits.ptMinTrackSize.y, 360);
}

TEST_F(WebView2WindowTest, FollowsOnlyThePagesOriginAndHandsClickedWebAddressesToTheBrowser) {
  auto window = shown_window();
  ASSERT_TRUE(window);
  struct Case {
    std::string address;
    bool clicked;
    bool followed;
    bool opened;
  };
  const std::vector<Case> cases = {
      {origin() + "/index.html", false, true, false},
      {origin() + "/src/page.html#news", true, true, false},
      {"https://frostmarch.example/forum", true, false, true},
      {"mailto:gm@frostmarch.example", true, false, true},
      {"https://frostmarch.example/redirect", false, false, false},  // a script, not the player
      {"http://127.0.0.1:1/", true, false, true},                     // another port is another origin
      {"file:///C:/Windows/win.ini", true, false, false},
      {"javascript:alert(1)", true, false, false},
  };
  for (const auto& c : cases) {
    opened_.clear();
    EXPECT_EQ(the_double().navigate(win32::widen(c.address).c_str(), c.clicked), c.followed) << c.address;
    EXPECT_EQ(opened_, c.opened ? std::vector<std::string>{c.address} : std::vector<std::string>{}) << c.address;
  }
}

TEST_F(WebView2WindowTest, OpensNoSecondWindowAndHandsClickedWebAddressesToTheBrowser) {
  auto window = shown_window();
  ASSERT_TRUE(window);
  struct Case {
    std::string address;
    bool clicked;
    bool opened;
  };
  const std::vector<Case> cases = {
      {"https://frostmarch.example/news/1", true, true},  // a news link with target "_blank"
      {"tel:+4912345", true, true},
      {"https://frostmarch.example/popup", false, false},  // window.open without the player
      {origin() + "/index.html", true, false},             // the page itself in a second window
      {"about:blank", true, false},
  };
  for (const auto& c : cases) {
    opened_.clear();
    EXPECT_TRUE(the_double().new_window(win32::widen(c.address).c_str(), c.clicked)) << c.address;
    EXPECT_EQ(opened_, c.opened ? std::vector<std::string>{c.address} : std::vector<std::string>{}) << c.address;
  }
}

// The page in the window talks to the launcher over the bridge with the token the window gave its
// documents before they ran: the served page holds none, so another program that fetches it cannot
// call the launcher. Calls and events in the order they were sent.
TEST_F(WebView2WindowTest, ThePageItOpensReachesTheBridge) {
  auto window = shown_window();
  ASSERT_TRUE(window);
  std::string navigated;
  std::string script;
  for (const auto& call : the_double().calls()) {
    if (call.rfind("WebView.Navigate ", 0) == 0) navigated = call.substr(std::string("WebView.Navigate ").size());
    if (call.rfind("WebView.AddScriptToExecuteOnDocumentCreated ", 0) == 0) script = call;
  }
  const std::regex address_form(R"(http://127\.0\.0\.1:(\d+)/)");
  std::smatch address;
  ASSERT_TRUE(std::regex_match(navigated, address, address_form)) << navigated;
  EXPECT_NE(script.find("location.origin === '" + origin() + "'"), std::string::npos) << script;
  std::smatch token;
  ASSERT_TRUE(std::regex_search(script, token, std::regex(R"(__frostmarch_bridge_token', \{ value: '([0-9a-f]{64})')"))) << script;
  EXPECT_EQ(token[1], shell_.token());

  httplib::Client client("127.0.0.1", std::stoi(address[1]));
  const auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body.find(shell_.token()), std::string::npos);
  const auto refused = client.Post("/__bridge/invoke", {{"Origin", origin()}}, R"({"cmd":"is_launcher_dev","args":{}})", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);

  const httplib::Headers headers = {{"X-Bridge-Token", token[1]}, {"Origin", origin()}};
  const auto reply = client.Post("/__bridge/invoke", headers, R"({"cmd":"is_launcher_dev","args":{}})", "application/json");
  ASSERT_TRUE(reply);
  EXPECT_EQ(json::parse(reply->body), (json{{"ok", true}, {"value", false}}));

  std::string stream;
  std::thread reader([&] {
    httplib::Client events("127.0.0.1", std::stoi(address[1]));
    events.set_read_timeout(std::chrono::seconds(10));
    (void)events.Get("/__bridge/events", headers, [&](const char* data, std::size_t size) {
      stream.append(data, size);
      return stream.find("\"seq\":2") == std::string::npos;
    });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the stream is open before events are sent
  for (int seq = 0; seq < 3; ++seq) (void)emit_event(*shell_.events(), "patch-progress", json{{"seq", seq}});
  reader.join();
  const auto first = stream.find("\"seq\":0");
  const auto second = stream.find("\"seq\":1");
  const auto third = stream.find("\"seq\":2");
  ASSERT_NE(third, std::string::npos) << stream;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

TEST_F(WebView2WindowTest, TheWindowClosesWhenThePageAsksAndKeepsItsState) {
  // Wine's screen without a display is 1024 x 768, and a window never starts larger than the screen.
  size_ = {800, 600};
  auto window = shown_window();
  ASSERT_TRUE(window);
  the_double().close_from_page();
  window->run();  // returns once the window is gone
  const auto calls = the_double().calls();
  EXPECT_EQ(calls.back(), "Controller.Close");
  EXPECT_EQ(FindWindowW(L"FrostmarchLauncherWindow", nullptr), nullptr);

  std::ifstream store(folder_.path() / "window-state.json");
  const auto state = json::parse(store, nullptr, false);
  ASSERT_TRUE(state.contains("main")) << state.dump();
  EXPECT_EQ(state["main"]["maximized"], true);
  EXPECT_EQ(state["main"]["width"], 800);  // the page's size when not maximised, without the frame
  EXPECT_EQ(state["main"]["height"], 600);
}

TEST_F(WebView2WindowTest, OpensWhereThePlayerLeftIt) {
  {
    std::ofstream store(folder_.path() / "window-state.json");
    store << R"({"main": {"width": 700, "height": 500, "x": 40, "y": 30, "maximized": false}})";
  }
  auto window = shown_window();
  ASSERT_TRUE(window);
  const HWND shown = FindWindowW(L"FrostmarchLauncherWindow", nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(IsZoomed(shown));
  RECT page;
  GetClientRect(shown, &page);
  EXPECT_EQ(page.right - page.left, 700);
  EXPECT_EQ(page.bottom - page.top, 500);

  the_double().close_from_page();
  window->run();
  std::ifstream store(folder_.path() / "window-state.json");
  const auto state = json::parse(store, nullptr, false);
  EXPECT_EQ(state["main"]["maximized"], false) << state.dump();
  EXPECT_EQ(state["main"]["width"], 700);
  EXPECT_EQ(state["main"]["x"], 40);
  EXPECT_EQ(state["main"]["y"], 30);
}

TEST_F(WebView2WindowTest, CloseFromAnotherThreadEndsTheWindow) {
  auto window = shown_window();
  ASSERT_TRUE(window);
  std::thread([&] { window->close(); }).join();  // as the web shell's thread does after a self-update
  window->run();
  EXPECT_EQ(FindWindowW(L"FrostmarchLauncherWindow", nullptr), nullptr);
}

// When the runtime fails to start, no window is left behind and nothing has asked the thread to
// quit: the launcher goes on to show its page in a browser window.
TEST_F(WebView2WindowTest, ARuntimeThatFailsToStartIsAnErrorAndLeavesNoWindow) {
  for (const char* stage : {"environment", "controller"}) {
    the_double().reset();
    the_double().fail(stage);
    const auto window = WebView2Window::create(FROSTMARCH_WEBVIEW2_DOUBLE, settings());
    ASSERT_FALSE(window.ok()) << stage;
    EXPECT_NE(window.error().find("WebView2 runtime"), std::string::npos) << window.error();
    EXPECT_EQ(FindWindowW(L"FrostmarchLauncherWindow", nullptr), nullptr) << stage;
    MSG quit;
    EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << stage;
    EXPECT_FALSE(contains_call(the_double().calls(), "Controller.get_CoreWebView2")) << stage;
  }
  const auto missing = WebView2Window::create(folder_.path() / "EmbeddedBrowserWebView.dll", settings());
  ASSERT_FALSE(missing.ok());
}

}  // namespace
}  // namespace frostmarch
