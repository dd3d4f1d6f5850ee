#pragma once
#include <vector>

#include "app/command.hpp"

namespace frostmarch {

// download_full_client and download_test_client.
std::vector<CommandSpec> client_download_commands();

}  // namespace frostmarch
