/*
 * Turns the web shell's command line into options and back into words. Parsing walks the words as
 * flag and value pairs, handles the port and the browser window itself and passes other flags to
 * the platform options; the first bad pair rejects the whole line. Writing emits the port first,
 * then just the parts that are set, in the spelling the parser accepts.
 */
#include "shell/web/web_shell_options.hpp"

#include <string_view>

#include "core/files.hpp"
#include "platform/platform_options.hpp"

namespace frostmarch {
namespace {

constexpr std::string_view kProgramName = "wow-frostmarch-launcher-web";
constexpr std::string_view kWebView2Missing = "webview2-missing";
constexpr std::string_view kWebView2Present = "webview2-present";

// At most nine digits are taken, so the largest value, 999999999, fits a 32-bit unsigned and the
// sum cannot wrap. Signs, spaces and empty text give nullopt.
std::optional<unsigned> parse_unsigned(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<WebShellOptions> parse_web_shell_options(const std::vector<std::string>& words) {
  WebShellOptions options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view flag = words[i];
    // A last word without a partner is refused before its name is looked at, so "--port" alone
    // fails.
    if (i + 1 >= words.size()) return std::nullopt;
    const std::string_view value = words[++i];
    if (flag == "--port") {
      const auto port = parse_unsigned(value);
      if (!port || *port > 65535) return std::nullopt;
      options.port = static_cast<int>(*port);
    } else if (flag == "--browser-window") {
      if (value != kWebView2Missing && value != kWebView2Present) return std::nullopt;
      options.browser_window = BrowserWindow{.webview2_missing = value == kWebView2Missing};
    } else {
      // An empty result and a false inside it both reject the line.
      const auto taken = take_platform_option(flag, value, kProgramName, options.platform);
      if (!taken || !*taken) return std::nullopt;
    }
  }
  return options;
}

std::vector<std::string> web_shell_arguments(const WebShellOptions& options, int port) {
  std::vector<std::string> words{"--port", std::to_string(port)};
  if (options.platform.executable_path) {
    words.insert(words.end(), {"--game-dir", utf8_text(options.platform.executable_path->parent_path())});
  }
  // A screen of 1920 by 1080 becomes "--screen" and "1920x1080".
  if (options.platform.screen) {
    words.insert(words.end(), {"--screen", std::to_string(options.platform.screen->width) + "x" +
                                               std::to_string(options.platform.screen->height)});
  }
  if (options.browser_window) {
    words.insert(words.end(),
                 {"--browser-window", std::string(options.browser_window->webview2_missing ? kWebView2Missing
                                                                                            : kWebView2Present)});
  }
  return words;
}

}  // namespace frostmarch
