#pragma once
// Starting the game client: realm list, default Config.wtf, then Wow.exe in the game folder,
// not waited for.
#include <filesystem>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// Starts the program detached in `working_dir`. A Windows program (file starting with "MZ") is
// started through `wine` found on PATH, unless the platform runs Windows programs itself.
Status start_game_program(Platform& platform, const std::filesystem::path& program,
                          const std::filesystem::path& working_dir);

// Points the client at the realm (the three realm list files) and creates Config.wtf when it is
// missing; done before every start and after a client installation.
Status prepare_game_client(const Platform& platform, const std::filesystem::path& game_folder);

Status launch_wow(Platform& platform);

}  // namespace frostmarch
