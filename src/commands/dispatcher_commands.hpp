#pragma once
// The three small commands that live in the dispatcher itself.
#include <string>
#include <vector>

#include "commands/command.hpp"

namespace frostmarch {

// "Invalid URL" unless the trimmed text starts with "http://" or "https://"; otherwise the trimmed text.
Result<std::string> checked_browser_url(const std::string& url);

// is_launcher_dev, pause_client_download, open_browser_url.
std::vector<CommandSpec> dispatcher_own_commands();

}  // namespace frostmarch
