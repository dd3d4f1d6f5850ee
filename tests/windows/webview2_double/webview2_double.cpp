// A stand-in for the WebView2 runtime's EmbeddedBrowserWebView.dll, for tests under Wine, which
// has no WebView2 runtime: it exports the runtime's entry point and implements the interfaces the
// launcher's window uses, in this process. It records every call, answers the start-up through the
// caller's message loop as the runtime does, starts a navigation for Navigate, and lets the test
// play the page (webview2_double.hpp). With FROSTMARCH_WEBVIEW2_DOUBLE_LOG set it also writes each
// call to that file, and once the file named there plus ".close" exists the page asks to close
// its window: so a test can drive the launcher program itself.
#include "webview2_double.hpp"

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32_text.hpp"
#include "shell/webview2/webview2_interfaces.hpp"

using namespace frostmarch::webview2;
using frostmarch::win32::narrow;

namespace {

// Guards the call record and the failure stage. It is not recursive, so no code that may call
// record or fail_stage can run while it is held. The subscriptions and the delayed work are not
// covered by it.
std::mutex g_mutex;
std::string g_calls;
std::string g_fail_stage;
// Kept apart from the text, so that a stage set by the test wins over the environment variable
// whatever its value, an empty one included.
bool g_fail_stage_set = false;

std::string environment_variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Adds one line per call to the record in memory and, if asked, to the log. The log is opened for
// appending and closed again each time, so a test in another process can read each line as soon as
// it is recorded; binary mode keeps the line ends as a bare newline.
void record(const std::string& call) {
  std::lock_guard lock(g_mutex);
  g_calls += call + "\n";
  if (const auto log = environment_variable("FROSTMARCH_WEBVIEW2_DOUBLE_LOG"); !log.empty()) {
    std::ofstream(log, std::ios::app | std::ios::binary) << call << "\n";
  }
}

// The stage that is to fail: "environment" or "controller" as the callers below compare it. Any
// other text lets both succeed.
std::string fail_stage() {
  std::lock_guard lock(g_mutex);
  return g_fail_stage_set ? g_fail_stage : environment_variable("FROSTMARCH_WEBVIEW2_DOUBLE_FAIL");
}

// Runs `work` from the calling thread's message loop, as the runtime delivers its answers.
std::map<UINT_PTR, std::function<void()>> g_later;
// A timer repeats until it is killed, so that comes first. The work is moved out and its entry
// erased before it runs, because it may call later itself and so change the map.
void CALLBACK run_later(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  auto work = std::move(g_later[timer]);
  g_later.erase(timer);
  work();
}
// The timer belongs to the calling thread, which must pump messages or the work never runs. The
// callback comes only from that loop, so the work is in the map before it can be looked up. Even
// with a delay of 0 the work runs after the current call has returned to the loop.
void later(std::function<void()> work, UINT delay_ms = 0) { g_later[SetTimer(nullptr, 0, delay_ms, run_later)] = std::move(work); }

// Fills the slots that have no method here, so that a call to one shows up in the record.
void STDMETHODCALLTYPE unused_slot() { record("a method the window does not declare was called"); }

// Has no general definition: an interface needs its own specialisation below before
// query_interface can answer for it.
template <class Interface>
constexpr const GUID& interface_id();
template <>
constexpr const GUID& interface_id<Environment>() { return kEnvironmentId; }
template <>
constexpr const GUID& interface_id<Controller>() { return kControllerId; }
template <>
constexpr const GUID& interface_id<WebView>() { return kWebViewId; }
template <>
constexpr const GUID& interface_id<Settings>() { return kSettingsId; }
template <>
constexpr const GUID& interface_id<NavigationStartingEventArgs>() { return kNavigationStartingEventArgsId; }
template <>
constexpr const GUID& interface_id<NewWindowRequestedEventArgs>() { return kNewWindowRequestedEventArgsId; }

// Objects of the double live as long as the process; references are counted only to be answered.
template <class Interface>
HRESULT STDMETHODCALLTYPE query_interface(Interface* self, REFIID iid, void** object) {
  // An object answers to IUnknown and to its own interface, with the same pointer for both. For
  // any other id the result is set to null as well as refused, as COM asks.
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, interface_id<Interface>())) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = self;
  return S_OK;
}
// The constant answers, 2 here and 1 in release, never tell a caller that the last reference is
// gone.
template <class Interface>
ULONG STDMETHODCALLTYPE add_ref(Interface*) { return 2; }
template <class Interface>
ULONG STDMETHODCALLTYPE release(Interface*) { return 1; }

// A method table whose every slot first records the misuse, then the methods the double offers.
template <class Interface>
typename Interface::Methods methods_table() {
  typename Interface::Methods methods{};
  // Treats the table as an array of function pointers, which holds only while Methods consists of
  // nothing but such pointers. A table of 160 bytes with 8-byte pointers has 160 / 8 = 20 slots.
  auto* slots = reinterpret_cast<UnusedSlot*>(&methods);
  for (std::size_t slot = 0; slot < sizeof methods / sizeof(UnusedSlot); ++slot) slots[slot] = unused_slot;
  // Must follow the loop, which would otherwise overwrite these three. The caller then replaces
  // further slots in the returned copy.
  methods.unknown = {query_interface<Interface>, add_ref<Interface>, release<Interface>};
  return methods;
}

// Holds one handler for an event and owns one reference to it. A second handler replaces the
// first.
template <class Handler>
struct Subscription {
  Handler* handler = nullptr;
  void set(Handler* added) {
    // The new handler is referenced before the old one is released: when both are the same object,
    // its count cannot drop to zero in between. Null just clears the subscription.
    if (added != nullptr) added->methods->unknown.AddRef(added);
    if (handler != nullptr) handler->methods->unknown.Release(handler);
    handler = added;
  }
};

Subscription<NavigationStartingEventHandler> g_navigation_starting;
Subscription<NewWindowRequestedEventHandler> g_new_window_requested;
Subscription<WindowCloseRequestedEventHandler> g_window_close_requested;
// These four get their method tables from build_objects, which has to run before a caller is
// handed any of them.
Environment g_environment;
Controller g_controller;
WebView g_web_view;
Settings g_settings;

// The caller frees the text with CoTaskMemFree, so it must come from the COM allocator. One more
// character is reserved for the terminator: "ab" takes 3 * 2 = 6 bytes.
LPWSTR task_copy(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  wcscpy(copy, text.c_str());
  return copy;
}

// The face must stay the first member: handlers get a pointer to it, and the methods cast that
// pointer back to the whole struct to reach the address and the answer.
struct NavigationStarting {
  NavigationStartingEventArgs face;
  std::wstring address;
  BOOL user_initiated;
  BOOL cancel = FALSE;
};
// Laid out by the same rule as NavigationStarting, with the face first; the handler's answer ends
// up in handled.
struct NewWindowRequested {
  NewWindowRequestedEventArgs face;
  std::wstring address;
  BOOL user_initiated;
  BOOL handled = FALSE;
};

// The table is built on first use and kept for the process, because each event object holds a
// pointer to it.
const NavigationStartingEventArgs::Methods& navigation_starting_methods() {
  static const auto methods = [] {
    auto table = methods_table<NavigationStartingEventArgs>();
    table.get_Uri = [](NavigationStartingEventArgs* self, LPWSTR* uri) {
      *uri = task_copy(reinterpret_cast<NavigationStarting*>(self)->address);
      return S_OK;
    };
    table.get_IsUserInitiated = [](NavigationStartingEventArgs* self, BOOL* user) {
      *user = reinterpret_cast<NavigationStarting*>(self)->user_initiated;
      return S_OK;
    };
    table.put_Cancel = [](NavigationStartingEventArgs* self, BOOL cancel) {
      reinterpret_cast<NavigationStarting*>(self)->cancel = cancel;
      return S_OK;
    };
    return table;
  }();
  return methods;
}

const NewWindowRequestedEventArgs::Methods& new_window_methods() {
  static const auto methods = [] {
    auto table = methods_table<NewWindowRequestedEventArgs>();
    table.get_Uri = [](NewWindowRequestedEventArgs* self, LPWSTR* uri) {
      *uri = task_copy(reinterpret_cast<NewWindowRequested*>(self)->address);
      return S_OK;
    };
    table.get_IsUserInitiated = [](NewWindowRequestedEventArgs* self, BOOL* user) {
      *user = reinterpret_cast<NewWindowRequested*>(self)->user_initiated;
      return S_OK;
    };
    table.put_Handled = [](NewWindowRequestedEventArgs* self, BOOL handled) {
      reinterpret_cast<NewWindowRequested*>(self)->handled = handled;
      return S_OK;
    };
    return table;
  }();
  return methods;
}

// The navigation-starting event for `address`; true when no handler cancelled it.
bool start_navigation(const std::wstring& address, BOOL user_initiated) {
  // The event lives on this stack frame, so a handler may use its arguments only until Invoke
  // returns. By then its answer is in event.cancel, which starts as FALSE: with no handler the
  // navigation is followed.
  NavigationStarting event{{&navigation_starting_methods()}, address, user_initiated};
  if (auto* handler = g_navigation_starting.handler) handler->methods->Invoke(handler, &g_web_view, &event.face);
  record("NavigationStarting " + narrow(address) + (user_initiated ? " by the player" : "") +
         (event.cancel ? ": cancelled" : ": followed"));
  return !event.cancel;
}

// Once the page is there, it closes its window when the test leaves the file LOG.close.
void watch_for_close_request() {
  const auto log = environment_variable("FROSTMARCH_WEBVIEW2_DOUBLE_LOG");
  // Without a log there is no file name to watch, so no timer is started.
  if (log.empty()) return;
  // Looks every 100 ms. The path is captured by value, since this function has returned by the
  // time the timer fires.
  later([log] {
    if (std::ifstream(log + ".close").good()) {
      if (auto* handler = g_window_close_requested.handler) handler->methods->Invoke(handler, &g_web_view, nullptr);
      // The page asks once; returning without a new timer ends the watch, even if no handler was
      // there.
      return;
    }
    // Each timer fires once, so the watch has to be set again for the next look.
    watch_for_close_request();
  }, 100);
}

// Fills the tables with the methods the launcher's window uses and links the four objects to them.
// The tables are static because the objects keep pointers to them; a second call only assigns the
// same pointers again.
void build_objects() {
  static const auto settings_methods = [] {
    auto table = methods_table<Settings>();
    table.put_AreDevToolsEnabled = [](Settings*, BOOL on) { record("Settings.put_AreDevToolsEnabled " + std::to_string(on)); return S_OK; };
    table.put_AreDefaultContextMenusEnabled = [](Settings*, BOOL on) {
      record("Settings.put_AreDefaultContextMenusEnabled " + std::to_string(on));
      return S_OK;
    };
    table.put_AreHostObjectsAllowed = [](Settings*, BOOL on) { record("Settings.put_AreHostObjectsAllowed " + std::to_string(on)); return S_OK; };
    table.put_IsZoomControlEnabled = [](Settings*, BOOL on) { record("Settings.put_IsZoomControlEnabled " + std::to_string(on)); return S_OK; };
    return table;
  }();
  static const auto web_view_methods = [] {
    auto table = methods_table<WebView>();
    table.get_Settings = [](WebView*, Settings** settings) {
      record("WebView.get_Settings");
      *settings = &g_settings;
      return S_OK;
    };
    table.Navigate = [](WebView*, LPCWSTR address) {
      record("WebView.Navigate " + narrow(address));
      // The address is copied, as the caller's text need not outlive the call. Navigate has
      // returned before the handler is asked, and the watch for the close file starts only if the
      // handler let the navigation go on.
      later([target = std::wstring(address)] {
        if (start_navigation(target, FALSE)) watch_for_close_request();
      });
      return S_OK;
    };
    table.AddScriptToExecuteOnDocumentCreated = [](WebView*, LPCWSTR script, AddScriptCompletedHandler* handler) {
      record("WebView.AddScriptToExecuteOnDocumentCreated " + narrow(script));
      // A caller may pass no handler; the script is then recorded and nothing is answered.
      if (handler == nullptr) return S_OK;
      // Keeps the handler alive until the delayed answer, which gives the reference back after
      // Invoke.
      handler->methods->unknown.AddRef(handler);
      later([handler] {
        handler->methods->Invoke(handler, S_OK, L"1");
        handler->methods->unknown.Release(handler);
      });
      return S_OK;
    };
    // The tokens of the three events are fixed, 1 to 3, and nothing here reads them again: a
    // handler goes when another replaces it or the double is reset.
    table.add_NavigationStarting = [](WebView*, NavigationStartingEventHandler* handler, EventRegistrationToken* token) {
      record("WebView.add_NavigationStarting");
      g_navigation_starting.set(handler);
      *token = {1};
      return S_OK;
    };
    table.add_NewWindowRequested = [](WebView*, NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) {
      record("WebView.add_NewWindowRequested");
      g_new_window_requested.set(handler);
      *token = {2};
      return S_OK;
    };
    table.add_WindowCloseRequested = [](WebView*, WindowCloseRequestedEventHandler* handler, EventRegistrationToken* token) {
      record("WebView.add_WindowCloseRequested");
      g_window_close_requested.set(handler);
      *token = {3};
      return S_OK;
    };
    return table;
  }();
  static const auto controller_methods = [] {
    auto table = methods_table<Controller>();
    // Records the size, not the position: left 10, right 810, top 0 and bottom 600 give "800x600".
    table.put_Bounds = [](Controller*, RECT bounds) {
      record("Controller.put_Bounds " + std::to_string(bounds.right - bounds.left) + "x" +
             std::to_string(bounds.bottom - bounds.top));
      return S_OK;
    };
    // Records the call and changes nothing else; the handlers stay subscribed until
    // webview2_double_reset.
    table.Close = [](Controller*) {
      record("Controller.Close");
      return S_OK;
    };
    table.get_CoreWebView2 = [](Controller*, WebView** web_view) {
      record("Controller.get_CoreWebView2");
      *web_view = &g_web_view;
      return S_OK;
    };
    return table;
  }();
  static const auto environment_methods = [] {
    auto table = methods_table<Environment>();
    table.CreateCoreWebView2Controller = [](Environment*, HWND parent, ControllerCompletedHandler* handler) {
      // Holds 63 characters and the terminator; a longer class name is cut.
      wchar_t window_class[64] = L"";
      GetClassNameW(parent, window_class, 64);
      record("Environment.CreateCoreWebView2Controller in " + narrow(window_class));
      handler->methods->unknown.AddRef(handler);
      later([handler] {
        // Read when the answer is delivered, not when it is requested, so a stage set in between
        // still counts.
        if (fail_stage() == "controller") {
          handler->methods->Invoke(handler, E_ABORT, nullptr);
        } else {
          handler->methods->Invoke(handler, S_OK, &g_controller);
        }
        handler->methods->unknown.Release(handler);
      });
      return S_OK;
    };
    return table;
  }();
  g_settings.methods = &settings_methods;
  g_web_view.methods = &web_view_methods;
  g_controller.methods = &controller_methods;
  g_environment.methods = &environment_methods;
}

}  // namespace

extern "C" {

// The first call a caller makes. It returns S_OK even when a failure is wanted: that failure
// reaches the handler later, from the message loop, with no environment.
__declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool from_loader, int runtime_type, PCWSTR user_data_folder, IUnknown* options, EnvironmentCompletedHandler* handler) {
  build_objects();
  record(std::string("CreateWebViewEnvironmentWithOptionsInternal ") + (from_loader ? "true" : "false") +
         " runtime type " + std::to_string(runtime_type) + " data " +
         (user_data_folder ? narrow(user_data_folder) : "none") + (options ? " with options" : ""));
  handler->methods->unknown.AddRef(handler);
  later([handler] {
    if (fail_stage() == "environment") {
      handler->methods->Invoke(handler, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
    } else {
      handler->methods->Invoke(handler, S_OK, &g_environment);
    }
    handler->methods->unknown.Release(handler);
  });
  return S_OK;
}

// Stays in force until the next call of this function; a reset does not undo it. The stage must
// not be null.
__declspec(dllexport) void webview2_double_fail(const char* stage) {
  std::lock_guard lock(g_mutex);
  g_fail_stage = stage;
  g_fail_stage_set = true;
}

__declspec(dllexport) void webview2_double_reset() {
  // The handlers are released before the lock is taken, because Release runs the caller's code,
  // and that would deadlock if it came back to record.
  g_navigation_starting.set(nullptr);
  g_new_window_requested.set(nullptr);
  g_window_close_requested.set(nullptr);
  std::lock_guard lock(g_mutex);
  g_calls.clear();
}

__declspec(dllexport) const char* webview2_double_calls() {
  // Outlives the call so that the pointer can be returned; the next call overwrites the text, so a
  // test must copy what it wants to keep.
  static std::string copy;
  std::lock_guard lock(g_mutex);
  copy = g_calls;
  return copy.c_str();
}

// Plays a navigation begun by the page. Unlike WebView.Navigate it asks the handler before
// returning; TRUE means that the navigation was not cancelled.
__declspec(dllexport) BOOL webview2_double_navigate(const wchar_t* address, BOOL user_initiated) {
  return start_navigation(address, user_initiated);
}

// Plays the page asking for a new window. The result is what the handler put in handled, and FALSE
// if there is no handler.
__declspec(dllexport) BOOL webview2_double_new_window(const wchar_t* address, BOOL user_initiated) {
  NewWindowRequested event{{&new_window_methods()}, address, user_initiated};
  if (auto* handler = g_new_window_requested.handler) handler->methods->Invoke(handler, &g_web_view, &event.face);
  record("NewWindowRequested " + narrow(address) + (user_initiated ? " by the player" : "") +
         (event.handled ? ": handled" : ": left to the runtime"));
  return event.handled;
}

__declspec(dllexport) void webview2_double_close_from_page() {
  record("WindowCloseRequested");
  // The event carries no arguments, so the handler gets null for them.
  if (auto* handler = g_window_close_requested.handler) handler->methods->Invoke(handler, &g_web_view, nullptr);
}

}  // extern "C"
