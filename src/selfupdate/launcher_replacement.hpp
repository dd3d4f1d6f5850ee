#pragma once
// Replaces the running launcher with the newer release announced on the CDN.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "net/transfer.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// Why a launcher whose file name holds "%" cannot swap itself by script (cmd would change the name).
std::string percent_sign_name_text(std::string_view exe_name);

// "The new launcher failed verification: <reason>; it was not installed."
std::string verification_failure_text(std::string_view reason);

// The arguments the new launcher is started with: the running program's own that it needs to go on
// where this one stops (the web shell's port and game folder, say, for a page left open), asked for
// when it is started. Programs that read no command line have none. Where a script swaps the
// program once the launcher has exited (Windows), it starts the program without arguments.
using RestartArguments = std::function<std::vector<std::string>()>;

// Checks the release's signed statement against public_key, downloads the program beside the
// running executable, checks it against the statement's size and digest, puts it in place and
// starts it. On success the status this launcher is to exit with once the caller has answered, so
// that the new release takes over. The observer, when given, is told the program's bytes as they
// arrive: first 0 of the size its statement gives, then as the transfer reports them.
Result<int> perform_launcher_update(Platform& platform, std::string_view public_key,
                                    const ProgressObserver& observer = {},
                                    const RestartArguments& restart_arguments = {});

// True when the last swap script could not replace the launcher (its file stayed in use) and
// started this one again: the note it left sits beside the executable until the next update.
bool swap_failed_before(const Platform& platform);

}  // namespace frostmarch
