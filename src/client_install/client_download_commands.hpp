#pragma once
#include <vector>

#include "client_install/client_download.hpp"
#include "commands/command.hpp"

namespace frostmarch {

// download_full_client and download_test_client.
std::vector<CommandSpec> client_download_commands(const ClientPreparation& prepare_client);

}  // namespace frostmarch
