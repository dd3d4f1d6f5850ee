#pragma once
#include <vector>

#include "client_install/client_download.hpp"
#include "client_install/client_repair.hpp"
#include "commands/command.hpp"

namespace frostmarch {

// download_full_client, download_test_client and repair_client.
std::vector<CommandSpec> client_download_commands(const ClientPreparation& prepare_client,
                                                  const PatchedFiles& patched_files,
                                                  const RecheckPatches& recheck_patches = {});

}  // namespace frostmarch
