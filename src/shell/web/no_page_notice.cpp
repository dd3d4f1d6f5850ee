/*
 * Works out how long the launcher waits for its first page and words the two messages used when
 * none comes. Both messages take their duration from the Times passed in, so an overridden wait
 * shows in the text when the caller passes the same Times it watches by. Nothing is displayed or
 * logged here: the strings go back to the caller.
 */
#include "shell/web/no_page_notice.hpp"

#include <charconv>
#include <chrono>

namespace frostmarch {
namespace {

// "2 minutes", "1 minute", "90 seconds".
std::string duration_words(std::chrono::milliseconds time) {
  // Fractions are cut off, so 1500 ms reads "1 second". Hours have no word of their own: 3600 s
  // reads "60 minutes".
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
  if (seconds >= 60 && seconds % 60 == 0) {
    const auto minutes = seconds / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  }
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

PageWatch::Times browser_window_times(const Platform& platform) {
  PageWatch::Times times;
  if (const auto text = platform.environment(kGiveUpSecondsVariable)) {
    unsigned seconds = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
    // The whole text must be a number from 1 to 86400, one day: "30" sets 30 s, while "30s", "0",
    // "-5" and "86401" leave the default.
    if (error == std::errc() && end == text->data() + text->size() && seconds > 0 && seconds <= 24 * 60 * 60) {
      times.first_connection = std::chrono::seconds(seconds);
    }
  }
  return times;
}

std::string no_page_advice(const std::string& address, bool webview2_missing, const PageWatch::Times& times) {
  std::string text =
      "The launcher's window has not opened.\n\n"
      "Open this address in your web browser to use the launcher:\n" +
      address + "\n\n";
  if (webview2_missing) {
    text += "The launcher's own window needs the Microsoft Edge WebView2 Runtime, which is not installed. Install the "
            "runtime from ";
    text += kWebView2DownloadAddress;
    text += " and start the launcher again to get its own window.\n\n";
  }
  return text + "The launcher ends if no page has opened " + duration_words(times.first_connection) +
         " after its start.";
}

std::string no_page_give_up_text(const std::string& page_address, const PageWatch::Times& times) {
  return "no page of the launcher at " + page_address + " opened within " + duration_words(times.first_connection) +
         " of its start (the browser window did not come up); the launcher ends";
}

}  // namespace frostmarch
