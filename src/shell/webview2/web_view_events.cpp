/*
 * Connects the web view's navigation, new-window and close events to the launcher. Each handler
 * reads what it needs from the event's arguments, asks the navigation policy for a verdict where
 * an address is involved, and acts through the callbacks in PageEvents. Registration runs in order
 * and stops at the first one the runtime refuses.
 */
#include "shell/webview2/web_view_events.hpp"

#include <memory>

#include "shell/host/navigation_policy.hpp"
#include "platform/win32_text.hpp"

namespace frostmarch::webview2 {
namespace {

// A text the runtime allocated for us, freed with the task allocator.
template <class Args, class Getter>
std::string take_text(Args* args, Getter getter) {
  // The getter is a pointer to a slot of the method table, so one template serves both argument
  // types. A failed call or a null text gives an empty string.
  LPWSTR text = nullptr;
  if (FAILED((args->methods->*getter)(args, &text)) || text == nullptr) return {};
  std::string utf8 = win32::narrow(text);
  CoTaskMemFree(text);
  return utf8;
}

// A failed call counts as false, so a click that cannot be confirmed is treated as no click.
template <class Args, class Getter>
bool take_flag(Args* args, Getter getter) {
  BOOL flag = FALSE;
  return SUCCEEDED((args->methods->*getter)(args, &flag)) && flag;
}

// Turns a failed HRESULT into an error that names the handler and carries the system's message.
Status checked(HRESULT result, const char* what) {
  if (SUCCEEDED(result)) return {};
  return make_error(std::string("the web view refused ") + what + " (" +
                    win32::error_from_code(static_cast<unsigned long>(result)).message + ")");
}

}  // namespace

Status subscribe_page_events(const ComRef<WebView>& web_view, PageEvents events) {
  // The three handlers outlive this call, so they share ownership of one read-only copy of the
  // events; the last handler released frees it.
  auto shared = std::make_shared<const PageEvents>(std::move(events));
  // Each registration overwrites the token and nothing reads it, as the handlers are not removed
  // one by one.
  EventRegistrationToken token{};

  const HRESULT navigation = with_callback<NavigationStartingEventHandler>(
      kNavigationStartingEventHandlerId,
      std::function<HRESULT(WebView*, NavigationStartingEventArgs*)>(
          [shared](WebView*, NavigationStartingEventArgs* args) {
            const std::string target = take_text(args, &NavigationStartingEventArgs::Methods::get_Uri);
            const bool clicked = take_flag(args, &NavigationStartingEventArgs::Methods::get_IsUserInitiated);
            const auto verdict = decide_navigation({.target = target, .link_clicked_by_player = clicked},
                                                   shared->page_origin);
            // Follow leaves the event untouched, and the web view loads the page. Other verdicts
            // cancel the load, and OpenInSystemBrowser also passes the address on.
            if (verdict == NavigationVerdict::Follow) return S_OK;
            args->methods->put_Cancel(args, TRUE);
            if (verdict == NavigationVerdict::OpenInSystemBrowser) shared->open_in_browser(target);
            return S_OK;
          }),
      [&](NavigationStartingEventHandler* handler) {
        // Runs before with_callback returns, so capturing the local token by reference is sound;
        // the handler's body, which runs later, captures just the shared events.
        return web_view.call(&WebView::Methods::add_NavigationStarting, handler, &token);
      });
  if (auto status = checked(navigation, "the navigation handler"); !status) return status;

  const HRESULT new_window = with_callback<NewWindowRequestedEventHandler>(
      kNewWindowRequestedEventHandlerId,
      std::function<HRESULT(WebView*, NewWindowRequestedEventArgs*)>(
          [shared](WebView*, NewWindowRequestedEventArgs* args) {
            // Handled without a new web view: no window opens.
            args->methods->put_Handled(args, TRUE);
            const std::string target = take_text(args, &NewWindowRequestedEventArgs::Methods::get_Uri);
            const bool clicked = take_flag(args, &NewWindowRequestedEventArgs::Methods::get_IsUserInitiated);
            const auto verdict = decide_navigation(
                {.target = target, .link_clicked_by_player = clicked, .new_window = true}, shared->page_origin);
            // Follow has no effect here: the request is already marked handled, so no window opens
            // and this page stays where it is.
            if (verdict == NavigationVerdict::OpenInSystemBrowser) shared->open_in_browser(target);
            return S_OK;
          }),
      [&](NewWindowRequestedEventHandler* handler) {
        return web_view.call(&WebView::Methods::add_NewWindowRequested, handler, &token);
      });
  if (auto status = checked(new_window, "the new-window handler"); !status) return status;

  const HRESULT close = with_callback<WindowCloseRequestedEventHandler>(
      kWindowCloseRequestedEventHandlerId,
      std::function<HRESULT(WebView*, IUnknown*)>([shared](WebView*, IUnknown*) {
        // The close event's second argument carries nothing that is used; the request alone
        // triggers the callback.
        shared->close_window();
        return S_OK;
      }),
      [&](WindowCloseRequestedEventHandler* handler) {
        return web_view.call(&WebView::Methods::add_WindowCloseRequested, handler, &token);
      });
  return checked(close, "the window-close handler");
}

}  // namespace frostmarch::webview2
