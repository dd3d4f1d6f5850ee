/*
 * Defines the commands that need no other module's work, and the table rows that bind them to
 * their names. Handlers read arguments with at(), relying on the dispatcher having put every
 * declared key in the map.
 */
#include "commands/dispatcher_commands.hpp"

#include "commands/names.hpp"

namespace frostmarch {

namespace {

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool is_white_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_white_space(text[begin])) ++begin;
  while (end > begin && is_white_space(text[end - 1])) --end;
  // Text of nothing but white space leaves begin equal to end and gives an empty string.
  return text.substr(begin, end - begin);
}

Result<nlohmann::json> is_launcher_dev(const CommandContext&, const CommandArgs&) { return nlohmann::json(false); }

Result<nlohmann::json> pause_client_download(const CommandContext& context, const CommandArgs&) {
  // Only raises the flag and returns; the reply does not mean that the download has stopped yet.
  context.state->pause_flag->store(true);
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> open_browser_url(const CommandContext& context, const CommandArgs& args) {
  auto url = checked_browser_url(args.at("url"));
  if (!url) return std::move(url).take_error();
  if (auto opened = context.platform.open_url(*url); !opened) return std::move(opened).take_error();
  return nlohmann::json(nullptr);
}

}  // namespace

Result<std::string> checked_browser_url(const std::string& url) {
  std::string trimmed = trim(url);
  // The match is case-sensitive, so a scheme in capitals is refused like any other scheme.
  if (!trimmed.starts_with("http://") && !trimmed.starts_with("https://")) return make_error("Invalid URL", ErrorKind::InvalidCall);
  return trimmed;
}

std::vector<CommandSpec> dispatcher_own_commands() {
  return {
      {names::command::kIsLauncherDev, {}, is_launcher_dev, {}, Speed::Quick},
      {names::command::kPauseClientDownload, {}, pause_client_download, {}, Speed::Quick},
      {names::command::kOpenBrowserUrl, {"url"}, open_browser_url},
  };
}

}  // namespace frostmarch
