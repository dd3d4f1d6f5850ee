#pragma once
// The part of the WebView2 COM interface that the launcher's window uses: the environment, the
// controller, the web view with its navigation-starting, new-window and window-close events and
// the scripts it runs in each new document, and its settings, as Microsoft documents them. The SDK's header and loader cannot be installed with
// the MinGW toolchain, so the interfaces are declared here as C-style method tables: every slot
// up to the last one used is listed in the published order (slots the launcher never calls are
// placeholders), and the static assertions below pin the slot of every method that is called.
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace frostmarch::webview2 {

struct EventRegistrationToken {
  std::int64_t value;
};

// A slot of a method the launcher never calls: it only keeps the slots after it in place.
using UnusedSlot = void(STDMETHODCALLTYPE*)();

template <class Self>
struct UnknownSlots {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self* self, REFIID iid, void** object);
  ULONG(STDMETHODCALLTYPE* AddRef)(Self* self);
  ULONG(STDMETHODCALLTYPE* Release)(Self* self);
};

struct Environment;
struct Controller;
struct WebView;
struct Settings;
struct NavigationStartingEventArgs;
struct NewWindowRequestedEventArgs;

// A callback the runtime calls: IUnknown's three methods, then Invoke(first, second).
template <class First, class Second>
struct Handler {
  struct Methods {
    UnknownSlots<Handler> unknown;
    HRESULT(STDMETHODCALLTYPE* Invoke)(Handler* self, First first, Second second);
  };
  const Methods* methods;
};

// ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler
using EnvironmentCompletedHandler = Handler<HRESULT, Environment*>;
// ICoreWebView2CreateCoreWebView2ControllerCompletedHandler
using ControllerCompletedHandler = Handler<HRESULT, Controller*>;
// ICoreWebView2NavigationStartingEventHandler
using NavigationStartingEventHandler = Handler<WebView*, NavigationStartingEventArgs*>;
// ICoreWebView2NewWindowRequestedEventHandler
using NewWindowRequestedEventHandler = Handler<WebView*, NewWindowRequestedEventArgs*>;
// ICoreWebView2WindowCloseRequestedEventHandler
using WindowCloseRequestedEventHandler = Handler<WebView*, IUnknown*>;
// ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler: the outcome and the script's id
using AddScriptCompletedHandler = Handler<HRESULT, LPCWSTR>;

// ICoreWebView2Environment
struct Environment {
  struct Methods {
    UnknownSlots<Environment> unknown;
    HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2Controller)(Environment* self, HWND parent,
                                                             ControllerCompletedHandler* handler);
  };
  const Methods* methods;
};

// ICoreWebView2Controller
struct Controller {
  struct Methods {
    UnknownSlots<Controller> unknown;
    UnusedSlot get_IsVisible;
    UnusedSlot put_IsVisible;
    UnusedSlot get_Bounds;
    HRESULT(STDMETHODCALLTYPE* put_Bounds)(Controller* self, RECT bounds);
    // get/put_ZoomFactor, add/remove_ZoomFactorChanged, SetBoundsAndZoomFactor, MoveFocus,
    // add/remove_MoveFocusRequested, add/remove_GotFocus, add/remove_LostFocus,
    // add/remove_AcceleratorKeyPressed, get/put_ParentWindow, NotifyParentWindowPositionChanged
    UnusedSlot unused_7_to_23[17];
    HRESULT(STDMETHODCALLTYPE* Close)(Controller* self);
    HRESULT(STDMETHODCALLTYPE* get_CoreWebView2)(Controller* self, WebView** web_view);
  };
  const Methods* methods;
};

// ICoreWebView2
struct WebView {
  struct Methods {
    UnknownSlots<WebView> unknown;
    HRESULT(STDMETHODCALLTYPE* get_Settings)(WebView* self, Settings** settings);
    UnusedSlot get_Source;
    HRESULT(STDMETHODCALLTYPE* Navigate)(WebView* self, LPCWSTR uri);
    UnusedSlot NavigateToString;
    HRESULT(STDMETHODCALLTYPE* add_NavigationStarting)(WebView* self, NavigationStartingEventHandler* handler,
                                                       EventRegistrationToken* token);
    // remove_NavigationStarting, the content-loading, source, history, navigation-completed,
    // frame-navigation, script-dialog, permission and process-failed events
    UnusedSlot unused_8_to_26[19];
    HRESULT(STDMETHODCALLTYPE* AddScriptToExecuteOnDocumentCreated)(WebView* self, LPCWSTR script,
                                                                    AddScriptCompletedHandler* handler);
    // RemoveScriptToExecuteOnDocumentCreated, ExecuteScript, CapturePreview, Reload, the web
    // messages, the DevTools protocol, get_BrowserProcessId, back and forward,
    // GetDevToolsProtocolEventReceiver, Stop
    UnusedSlot unused_28_to_43[16];
    HRESULT(STDMETHODCALLTYPE* add_NewWindowRequested)(WebView* self, NewWindowRequestedEventHandler* handler,
                                                       EventRegistrationToken* token);
    // remove_NewWindowRequested, the document title, host objects, OpenDevToolsWindow, the
    // full-screen element, the web resource requests and their filters
    UnusedSlot unused_45_to_58[14];
    HRESULT(STDMETHODCALLTYPE* add_WindowCloseRequested)(WebView* self, WindowCloseRequestedEventHandler* handler,
                                                         EventRegistrationToken* token);
  };
  const Methods* methods;
};

// ICoreWebView2Settings
struct Settings {
  struct Methods {
    UnknownSlots<Settings> unknown;
    // get/put_IsScriptEnabled, get/put_IsWebMessageEnabled, get/put_AreDefaultScriptDialogsEnabled,
    // get/put_IsStatusBarEnabled, get_AreDevToolsEnabled
    UnusedSlot unused_3_to_11[9];
    HRESULT(STDMETHODCALLTYPE* put_AreDevToolsEnabled)(Settings* self, BOOL enabled);
    UnusedSlot get_AreDefaultContextMenusEnabled;
    HRESULT(STDMETHODCALLTYPE* put_AreDefaultContextMenusEnabled)(Settings* self, BOOL enabled);
    UnusedSlot get_AreHostObjectsAllowed;
    HRESULT(STDMETHODCALLTYPE* put_AreHostObjectsAllowed)(Settings* self, BOOL allowed);
    UnusedSlot get_IsZoomControlEnabled;
    HRESULT(STDMETHODCALLTYPE* put_IsZoomControlEnabled)(Settings* self, BOOL enabled);
  };
  const Methods* methods;
};

// ICoreWebView2NavigationStartingEventArgs
struct NavigationStartingEventArgs {
  struct Methods {
    UnknownSlots<NavigationStartingEventArgs> unknown;
    HRESULT(STDMETHODCALLTYPE* get_Uri)(NavigationStartingEventArgs* self, LPWSTR* uri);
    HRESULT(STDMETHODCALLTYPE* get_IsUserInitiated)(NavigationStartingEventArgs* self, BOOL* user_initiated);
    UnusedSlot get_IsRedirected;
    UnusedSlot get_RequestHeaders;
    UnusedSlot get_Cancel;
    HRESULT(STDMETHODCALLTYPE* put_Cancel)(NavigationStartingEventArgs* self, BOOL cancel);
  };
  const Methods* methods;
};

// ICoreWebView2NewWindowRequestedEventArgs
struct NewWindowRequestedEventArgs {
  struct Methods {
    UnknownSlots<NewWindowRequestedEventArgs> unknown;
    HRESULT(STDMETHODCALLTYPE* get_Uri)(NewWindowRequestedEventArgs* self, LPWSTR* uri);
    UnusedSlot put_NewWindow;
    UnusedSlot get_NewWindow;
    HRESULT(STDMETHODCALLTYPE* put_Handled)(NewWindowRequestedEventArgs* self, BOOL handled);
    UnusedSlot get_Handled;
    HRESULT(STDMETHODCALLTYPE* get_IsUserInitiated)(NewWindowRequestedEventArgs* self, BOOL* user_initiated);
  };
  const Methods* methods;
};

// The runtime's own entry point in EmbeddedBrowserWebView.dll, which Microsoft's loader calls with
// true first and "the installed runtime" (0) as the runtime type. The options may be null.
inline constexpr const char* kCreateEnvironmentEntryPoint = "CreateWebViewEnvironmentWithOptionsInternal";
inline constexpr int kInstalledRuntime = 0;
using CreateEnvironmentFunction = HRESULT(STDMETHODCALLTYPE*)(bool from_loader, int runtime_type,
                                                               PCWSTR user_data_folder, IUnknown* options,
                                                               EnvironmentCompletedHandler* handler);

// The interface identifiers, which the runtime asks our handlers for and the test double answers to.
inline constexpr GUID kEnvironmentCompletedHandlerId = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr GUID kControllerCompletedHandlerId = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID kNavigationStartingEventHandlerId = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr GUID kNewWindowRequestedEventHandlerId = {
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
inline constexpr GUID kWindowCloseRequestedEventHandlerId = {
    0x5c19e9e0, 0x092f, 0x486b, {0xaf, 0xfa, 0xca, 0x82, 0x31, 0x91, 0x30, 0x39}};
inline constexpr GUID kAddScriptCompletedHandlerId = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
inline constexpr GUID kEnvironmentId = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
inline constexpr GUID kControllerId = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
inline constexpr GUID kWebViewId = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
inline constexpr GUID kSettingsId = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr GUID kNavigationStartingEventArgsId = {
    0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
inline constexpr GUID kNewWindowRequestedEventArgsId = {
    0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};

// The slot of a method in its table, counting IUnknown's three first.
#define FROSTMARCH_WEBVIEW2_SLOT(Interface, method) (offsetof(Interface::Methods, method) / sizeof(void*))

static_assert(sizeof(UnusedSlot) == sizeof(void*));
static_assert(FROSTMARCH_WEBVIEW2_SLOT(EnvironmentCompletedHandler, Invoke) == 3);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(ControllerCompletedHandler, Invoke) == 3);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(NavigationStartingEventHandler, Invoke) == 3);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(NewWindowRequestedEventHandler, Invoke) == 3);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(WindowCloseRequestedEventHandler, Invoke) == 3);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(AddScriptCompletedHandler, Invoke) == 3);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(Environment, CreateCoreWebView2Controller) == 3);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(Controller, put_Bounds) == 6);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(Controller, Close) == 24);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(Controller, get_CoreWebView2) == 25);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(WebView, get_Settings) == 3);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(WebView, Navigate) == 5);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(WebView, add_NavigationStarting) == 7);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(WebView, AddScriptToExecuteOnDocumentCreated) == 27);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(WebView, add_NewWindowRequested) == 44);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(WebView, add_WindowCloseRequested) == 59);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(Settings, put_AreDevToolsEnabled) == 12);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(Settings, put_AreDefaultContextMenusEnabled) == 14);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(Settings, put_AreHostObjectsAllowed) == 16);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(Settings, put_IsZoomControlEnabled) == 18);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(NavigationStartingEventArgs, get_Uri) == 3);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(NavigationStartingEventArgs, get_IsUserInitiated) == 4);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(NavigationStartingEventArgs, put_Cancel) == 8);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(NewWindowRequestedEventArgs, get_Uri) == 3);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(NewWindowRequestedEventArgs, put_Handled) == 6);
static_assert(FROSTMARCH_WEBVIEW2_SLOT(NewWindowRequestedEventArgs, get_IsUserInitiated) == 8);

}  // namespace frostmarch::webview2
