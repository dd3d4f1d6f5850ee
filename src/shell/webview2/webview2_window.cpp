/*
 * Hosts a WebView2 web view in a native window, in two steps on one thread. create() makes the
 * hidden window and pumps messages until the runtime's callbacks have moved the shared StartUp to
 * Ready or Failed. show() then sets the web view up, shows the window and navigates last, so the
 * page meets the settings, script and event handlers already in place. run() pumps messages until
 * WM_DESTROY posts the quit message. Window messages find the Impl through the window's user data,
 * so the Impl has to outlive the window.
 */
#include "shell/webview2/webview2_window.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include "shell/host/navigation_policy.hpp"
#include "platform/win32_text.hpp"
#include "shell/web/bridge_markup.hpp"
#include "shell/webview2/com_objects.hpp"
#include "shell/webview2/web_view_events.hpp"
#include "shell/host/window_state_store.hpp"

namespace frostmarch {
namespace {

using namespace webview2;

constexpr const wchar_t* kWindowClass = L"FrostmarchLauncherWindow";
constexpr UINT_PTR kStartTimer = 1;
// The runtime starts a browser process on first use, which takes a few seconds on a slow PC.
constexpr UINT kStartTimeoutMs = 30000;
constexpr UINT kLogicalDpi = 96;

// `what` completes a sentence: "could not start" gives "the WebView2 runtime could not start
// (...)", with the system's text for `result` in the brackets.
Error runtime_error(const std::string& what, HRESULT result) {
  return make_error("the WebView2 runtime " + what + " (" +
                    win32::error_from_code(static_cast<unsigned long>(result)).message + ")");
}

// How far the runtime has come with the window's web view; shared with the runtime's callbacks,
// which may still arrive after a start-up that gave up waiting.
struct StartUp {
  // The stage leaves Starting once, for Ready or Failed, and does not change again. `error` means
  // something only in Failed.
  enum class Stage { Starting, Ready, Failed } stage = Stage::Starting;
  Error error{};
  ComRef<Controller> controller;

  // The first outcome wins: a failure reported after the time limit, or after the web view is
  // ready, changes nothing.
  void fail(Error why) {
    if (stage != Stage::Starting) return;
    stage = Stage::Failed;
    error = std::move(why);
  }
};

// Adds `script` to every document the web view opens from now on, and waits until the runtime has
// taken it: a page opened before then would start without it.
Status add_document_script(const ComRef<WebView>& web_view, const std::wstring& script) {
  // Shared with the callback, which may still run after this function has returned because the
  // thread was asked to end. Empty means that no answer has come yet.
  auto outcome = std::make_shared<std::optional<HRESULT>>();
  const HRESULT asked = with_callback<AddScriptCompletedHandler>(
      kAddScriptCompletedHandlerId, std::function<HRESULT(HRESULT, LPCWSTR)>([outcome](HRESULT result, LPCWSTR) {
        *outcome = result;
        return S_OK;
      }),
      [&](AddScriptCompletedHandler* handler) {
        return web_view.call(&WebView::Methods::AddScriptToExecuteOnDocumentCreated, script.c_str(), handler);
      });
  if (FAILED(asked)) return runtime_error("refused the page's bridge script", asked);
  // The runtime answers through this thread's messages.
  MSG message;
  // The outcome is tested before GetMessageW, so an answer that came during the call itself does
  // not leave the loop blocked waiting for another message.
  while (!*outcome && GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (!*outcome) {
    // GetMessageW has taken WM_QUIT off the queue, so it is posted again with its exit code;
    // otherwise an outer loop would never see it.
    PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that asked this thread to end
    return make_error("the launcher was asked to end while its window was being set up");
  }
  // The outer star opens the shared pointer and the inner one the optional, which is known to be
  // filled here.
  if (FAILED(**outcome)) return runtime_error("refused the page's bridge script", **outcome);
  return {};
}

}  // namespace

struct WebView2Window::Impl {
  PageWindowSettings settings;
  std::atomic<HWND> window{nullptr};  // posted to from other threads by close()
  // The Impl holds the owning reference and the runtime's callbacks hold weak ones, so a callback
  // that comes after the Impl is gone finds nothing to touch.
  std::shared_ptr<StartUp> start = std::make_shared<StartUp>();
  // Empty until show() fetches it from the controller.
  ComRef<WebView> web_view;
  // Set by show(). While false, closing the window neither saves its state nor posts a quit
  // message, so giving up during start-up does not end the thread's other loops.
  bool shown = false;

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  Status create_window();
  Status start_runtime(const std::filesystem::path& runtime);
  void fit_web_view() const;
  void show_window() const;
  void save_state() const;
};

LRESULT CALLBACK WebView2Window::Impl::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // The last argument of CreateWindowExW, here the Impl. It is stored during WM_NCCREATE so that
    // the messages that follow, some of them sent before CreateWindowExW returns, already find it.
    auto* impl = static_cast<Impl*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    impl->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
  }
  auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // WM_GETMINMAXINFO can arrive before WM_NCCREATE, when there is no Impl yet.
  if (impl == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return impl->handle(window, message, wparam, lparam);
}

LRESULT WebView2Window::Impl::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      fit_web_view();
      return 0;
    case WM_GETMINMAXINFO: {
      const UINT dpi = GetDpiForWindow(window);
      // Windows wants the limit in physical pixels with the frame included, while the setting is
      // the content's size in logical ones. A minimum of 480 by 360 at 144 DPI becomes 720 by 540,
      // and the frame is added to that.
      RECT frame{0, 0, MulDiv(settings.minimum.cx, dpi, kLogicalDpi), MulDiv(settings.minimum.cy, dpi, kLogicalDpi)};
      AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
      return 0;
    }
    case WM_DPICHANGED: {  // moved to a monitor of another scale: take the size Windows suggests
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_TIMER:
      if (wparam == kStartTimer) {
        // A timer set with SetTimer repeats until it is killed; one firing is enough here.
        KillTimer(window, kStartTimer);
        start->fail(make_error("the WebView2 runtime did not start within half a minute"));
      }
      return 0;
    case WM_CLOSE:
      // Saved before DestroyWindow, while the window's placement and DPI can still be read.
      if (shown) save_state();
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // The web view is closed while its parent window still exists.
      if (start->controller) start->controller.call(&Controller::Methods::Close);
      // Cleared so that close(), minimise() and the destructor do not use a handle that is no
      // longer valid.
      window = nullptr;
      if (shown) PostQuitMessage(0);
      return 0;
    default:  // also after WM_DESTROY, when `window` is cleared
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

Status WebView2Window::Impl::create_window() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(settings.icon_resource));
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  // A window class is registered once per process, so a later window finds it there and uses it as
  // it is.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return win32::last_error();

  // There is no window to ask for its DPI yet, so the system's is used. At 120 DPI a content width
  // of 1280 becomes 1600, plus the frame.
  const UINT dpi = GetDpiForSystem();
  RECT frame{0, 0, MulDiv(settings.size.cx, dpi, kLogicalDpi), MulDiv(settings.size.cy, dpi, kLogicalDpi)};
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  // Hidden until the web view is there, so a runtime that fails leaves nothing on the screen.
  if (CreateWindowExW(0, kWindowClass, settings.title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this) == nullptr) {
    return win32::last_error();
  }
  return {};
}

Status WebView2Window::Impl::start_runtime(const std::filesystem::path& runtime) {
  // Loaded for the rest of the process: the runtime's objects live in it.
  const HMODULE client = LoadLibraryW(runtime.c_str());
  if (client == nullptr) return make_error("cannot load the WebView2 runtime: " + win32::last_error().message);
  const auto create_environment =
      reinterpret_cast<CreateEnvironmentFunction>(reinterpret_cast<void*>(GetProcAddress(client, kCreateEnvironmentEntryPoint)));
  if (create_environment == nullptr) return make_error("the WebView2 runtime has no entry point to start it");

  // Set before the runtime is asked, so the wait below has an end even if no callback comes:
  // WM_TIMER wakes GetMessageW, and handle() turns it into a failure.
  SetTimer(window, kStartTimer, kStartTimeoutMs, nullptr);
  const HWND parent = window;
  // The callbacks capture this and the window handle by value rather than the Impl, which may be
  // gone by the time they run.
  std::weak_ptr<StartUp> weak_start = start;
  const std::wstring data_folder = settings.data_folder.wstring();
  const HRESULT started = with_callback<EnvironmentCompletedHandler>(
      kEnvironmentCompletedHandlerId,
      std::function<HRESULT(HRESULT, Environment*)>([parent, weak_start](HRESULT result, Environment* environment) {
        const auto start = weak_start.lock();
        if (!start) return S_OK;
        if (FAILED(result) || environment == nullptr) {
          // A call that reports success but hands over no object would give a misleading message,
          // so E_POINTER stands in for its result.
          start->fail(runtime_error("could not start", FAILED(result) ? result : E_POINTER));
          return S_OK;
        }
        const HRESULT asked = with_callback<ControllerCompletedHandler>(
            kControllerCompletedHandlerId,
            std::function<HRESULT(HRESULT, Controller*)>([weak_start](HRESULT result, Controller* controller) {
              const auto start = weak_start.lock();
              if (!start) return S_OK;
              if (FAILED(result) || controller == nullptr) {
                start->fail(runtime_error("could not make the window's web view", FAILED(result) ? result : E_POINTER));
              } else if (start->stage == StartUp::Stage::Starting) {
                start->controller = ComRef<Controller>::borrow(controller);
                start->stage = StartUp::Stage::Ready;
              }
              return S_OK;
            }),
            [&](ControllerCompletedHandler* handler) {
              return environment->methods->CreateCoreWebView2Controller(environment, parent, handler);
            });
        if (FAILED(asked)) start->fail(runtime_error("could not make the window's web view", asked));
        return S_OK;
      }),
      [&](EnvironmentCompletedHandler* handler) {
        return create_environment(true, kInstalledRuntime, data_folder.c_str(), nullptr, handler);
      });
  // Does nothing if a callback has already recorded a more exact reason.
  if (FAILED(started)) start->fail(runtime_error("could not start", started));

  // The runtime answers through this thread's messages.
  MSG message;
  // As in add_document_script, the stage is tested first, since a refused call has already set it
  // to Failed and no message may follow.
  while (start->stage == StartUp::Stage::Starting && GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  KillTimer(window, kStartTimer);
  // Still Starting means that the loop ended through GetMessageW and not through an answer or the
  // timer.
  if (start->stage == StartUp::Stage::Starting) {
    PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that asked this thread to end
    start->fail(make_error("the launcher was asked to end while the WebView2 runtime was starting"));
  }
  if (start->stage != StartUp::Stage::Ready) return start->error;
  return {};
}

void WebView2Window::Impl::fit_web_view() const {
  // WM_SIZE also arrives while the window is being created, before there is a controller, and
  // show() may be followed by messages after the window is gone.
  if (!start->controller || window == nullptr) return;
  RECT bounds;
  GetClientRect(window, &bounds);
  start->controller.call(&Controller::Methods::put_Bounds, bounds);
}

// Where the player left the window, else maximised. A place no screen shows any more is moved onto
// one by SetWindowPlacement; the size is kept between the minimum and that screen's work area.
void WebView2Window::Impl::show_window() const {
  const auto saved =
      settings.window_state_file.empty() ? std::nullopt : load_window_state(settings.window_state_file, "main");
  if (!saved) {
    ShowWindow(window, SW_SHOWMAXIMIZED);
    return;
  }
  // The saved state is in logical pixels, so it is scaled by the DPI of the monitor the hidden
  // window is on now. At 144 DPI a saved x of 100 becomes 150.
  const UINT dpi = GetDpiForWindow(window);
  RECT frame{0, 0, MulDiv(std::max<LONG>(saved->width, settings.minimum.cx), dpi, kLogicalDpi),
             MulDiv(std::max<LONG>(saved->height, settings.minimum.cy), dpi, kLogicalDpi)};
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  const LONG x = MulDiv(saved->x, dpi, kLogicalDpi), y = MulDiv(saved->y, dpi, kLogicalDpi);
  RECT place{x, y, x + frame.right - frame.left, y + frame.bottom - frame.top};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // The nearest monitor is used, so a place that lies on no screen still gets a work area to limit
  // its size. If the monitor cannot be read, the size stays as computed.
  if (GetMonitorInfoW(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &monitor)) {
    place.right = place.left + std::min(place.right - place.left, monitor.rcWork.right - monitor.rcWork.left);
    place.bottom = place.top + std::min(place.bottom - place.top, monitor.rcWork.bottom - monitor.rcWork.top);
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // The normal rectangle is set even for a maximised window, so that restoring it returns to the
  // saved place.
  placement.showCmd = saved->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement.rcNormalPosition = place;
  SetWindowPlacement(window, &placement);
}

void WebView2Window::Impl::save_state() const {
  if (settings.window_state_file.empty()) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement)) return;
  const UINT dpi = GetDpiForWindow(window);
  // Stored as the web view's size, without the frame, in logical pixels, as the other shells keep it.
  RECT frame{0, 0, 0, 0};
  // Growing an empty rectangle leaves just the frame: its width and height are what the borders
  // and title bar add to the content.
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  // This is the restored rectangle even while the window is maximised, so the maximised size does
  // not replace the player's own.
  const RECT& normal = placement.rcNormalPosition;
  // The reverse of the sum in show_window(). At 144 DPI, an outer width of 1944 with a frame of 24
  // leaves 1920, which is stored as 1280.
  const WindowState state{.width = MulDiv(normal.right - normal.left - (frame.right - frame.left), kLogicalDpi, dpi),
                          .height = MulDiv(normal.bottom - normal.top - (frame.bottom - frame.top), kLogicalDpi, dpi),
                          .x = MulDiv(normal.left, kLogicalDpi, dpi),
                          .y = MulDiv(normal.top, kLogicalDpi, dpi),
                          .maximized = IsZoomed(window) != FALSE,
                          .visible = IsWindowVisible(window) != FALSE,
                          .decorated = true,
                          .fullscreen = false};
  (void)save_window_state(settings.window_state_file, "main", state);  // the launcher runs on without it
}

Result<std::unique_ptr<WebView2Window>> WebView2Window::create(const std::filesystem::path& runtime,
                                                               PageWindowSettings settings) {
  // The web view lives in a single-threaded apartment on this thread.
  const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // RPC_E_CHANGED_MODE means that COM is already initialised on this thread in another mode, and
  // is not treated as a failure.
  if (FAILED(apartment) && apartment != RPC_E_CHANGED_MODE) return runtime_error("cannot use COM", apartment);

  auto impl = std::make_unique<Impl>();
  impl->settings = std::move(settings);
  if (auto created = impl->create_window(); !created) return std::move(created).take_error();
  // The object owns the window from here on, so when start_runtime() fails its destructor destroys
  // the hidden window.
  std::unique_ptr<WebView2Window> window(new WebView2Window(std::move(impl)));
  if (auto started = window->impl_->start_runtime(runtime); !started) return std::move(started).take_error();
  return window;
}

WebView2Window::WebView2Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebView2Window::~WebView2Window() {
  impl_->shown = false;  // a window destroyed here has no message loop left to end
  // Destroyed while impl_ is still alive, because DestroyWindow sends messages that handle()
  // answers with the Impl's members.
  if (impl_->window != nullptr) DestroyWindow(impl_->window);
}

// Needs the controller that a successful create() leaves behind. Each failure before the window is
// shown returns with the window still hidden.
Status WebView2Window::show(const std::string& page_address, const std::string& bridge_token) {
  const auto origin = address_origin(page_address);
  if (!origin) return make_error("the page address " + page_address + " has no origin");
  Impl& impl = *impl_;
  HRESULT result = impl.start->controller.call(&Controller::Methods::get_CoreWebView2, impl.web_view.out());
  if (FAILED(result) || !impl.web_view) return runtime_error("gave no web view", FAILED(result) ? result : E_POINTER);

  ComRef<Settings> settings;
  result = impl.web_view.call(&WebView::Methods::get_Settings, settings.out());
  if (FAILED(result) || !settings) return runtime_error("gave no settings", FAILED(result) ? result : E_POINTER);
  for (auto put : {&Settings::Methods::put_AreDevToolsEnabled, &Settings::Methods::put_AreDefaultContextMenusEnabled,
                   &Settings::Methods::put_AreHostObjectsAllowed, &Settings::Methods::put_IsZoomControlEnabled}) {
    if (result = settings.call(put, FALSE); FAILED(result)) return runtime_error("refused a setting", result);
  }
  if (auto added = add_document_script(impl.web_view, win32::widen(window_token_script(*origin, bridge_token))); !added) {
    return added;
  }

  const HWND window = impl.window;
  // The page's request to close is posted, not carried out on the spot, so the event handler
  // returns before the window and its web view are torn down.
  auto subscribed = subscribe_page_events(impl.web_view, {.page_origin = *origin,
                                                          .open_in_browser = impl.settings.open_in_browser,
                                                          .close_window = [window] { PostMessageW(window, WM_CLOSE, 0, 0); }});
  if (!subscribed) return subscribed;

  // Set before the window appears, so that from the first moment closing it saves the state and
  // ends run().
  impl.shown = true;
  impl.show_window();
  SetForegroundWindow(window);
  // The WM_SIZE of the window's creation came before the controller existed, and showing the
  // window at an unchanged size need not send another, so the web view is fitted explicitly.
  impl.fit_web_view();
  result = impl.web_view.call(&WebView::Methods::Navigate, win32::widen(page_address).c_str());
  if (FAILED(result)) return runtime_error("refused to open the page", result);
  return {};
}

// Ends on the WM_QUIT that WM_DESTROY posts once the window has been shown; GetMessageW returns 0
// for it and -1 for an error.
void WebView2Window::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void WebView2Window::close() {
  // Posting puts the work on the window's own thread, where WM_CLOSE saves the state and destroys
  // the window. Once the window is gone this does nothing.
  if (impl_->window != nullptr) PostMessageW(impl_->window, WM_CLOSE, 0, 0);
}

void WebView2Window::minimise() {
  // handle() has no case for WM_SYSCOMMAND, so DefWindowProcW does the minimising.
  if (impl_->window != nullptr) PostMessageW(impl_->window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

}  // namespace frostmarch
