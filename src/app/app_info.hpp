#pragma once
// The page's one view of the launcher's state: game folder, installation, patches, a partial
// client download, and the addresses the page shows.
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/command.hpp"
#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// The twelve-member report (nlohmann objects keep their keys in byte order, as the page expects);
// `client_install_interrupted` tells the page that an installation stopped part-way and can be finished,
// `config_file_error` why config.json beside the launcher was passed over (null when it was taken or
// is absent; the same line goes to the log). Fails only when the game folder cannot be located.
Result<nlohmann::json> get_app_info(const Platform& platform);

// get_app_info as a command.
std::vector<CommandSpec> app_info_commands();

}  // namespace frostmarch
