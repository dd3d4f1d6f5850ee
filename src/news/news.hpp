#pragma once
// The server's news document, handed to the page as text; the page decides how to show it.
#include <string>
#include <vector>

#include "commands/command.hpp"
#include "config/launcher_config.hpp"

namespace frostmarch {

// The body of the first of news/latest.md, news/news.md and news/news.json that answers with a
// 2xx status and valid UTF-8, byte for byte; the empty string when none does. Never fails.
std::string get_news(const LauncherConfig& config);

std::vector<CommandSpec> news_commands();

}  // namespace frostmarch
