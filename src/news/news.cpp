/*
 * Fetches the news by trying three document names in order; a failed fetch or a body that is not
 * UTF-8 moves on to the next.
 */
#include "news/news.hpp"

#include "commands/names.hpp"
#include "net/transfer.hpp"
#include "core/utf8.hpp"

namespace frostmarch {

std::string get_news(const LauncherConfig& config) {
  for (const char* source : {"news/latest.md", "news/news.md", "news/news.json"}) {
    auto body = fetch_document_text(join_cdn_url(config.cdnBaseUrl, source));
    // nlohmann::json throws by default when it serialises invalid UTF-8, and the command returns
    // this text as JSON.
    if (body && is_valid_utf8(*body)) return std::move(body).value();
  }
  return "";
}

std::vector<CommandSpec> news_commands() {
  return {{names::command::kGetNews, {}, [](const CommandContext& context, const CommandArgs&) -> Result<nlohmann::json> {
             return nlohmann::json(get_news(load_launcher_config(context.platform)));
           }}};
}

}  // namespace frostmarch
