#pragma once
// What a test can do with the WebView2 test double (webview2_double.dll) besides loading it as the
// runtime: read the calls it recorded, make it fail, and play the page's part. Looked up with
// GetProcAddress by these names.
#include <windows.h>

extern "C" {
// Makes the next start-up fail at "environment" or "controller"; "" for none. Without a call, the
// stage comes from the environment variable FROSTMARCH_WEBVIEW2_DOUBLE_FAIL.
using webview2_double_fail_function = void (*)(const char* stage);
// Forgets the recorded calls and the page's handlers.
using webview2_double_reset_function = void (*)();
// The calls recorded so far, one a line.
using webview2_double_calls_function = const char* (*)();
// A navigation the page starts (a link click when `user_initiated`); TRUE when the window let it
// go ahead.
using webview2_double_navigate_function = BOOL (*)(const wchar_t* address, BOOL user_initiated);
// A new window the page asks for (window.open or a link with a target); TRUE when the window
// handled the request itself, so that no window opens.
using webview2_double_new_window_function = BOOL (*)(const wchar_t* address, BOOL user_initiated);
// The page calls window.close().
using webview2_double_close_from_page_function = void (*)();
}
