/*
 * Pairs each command name with a handler that ignores its arguments and calls
 * start_client_download; the two differ only in the DownloadKind they pass.
 */
#include "cdn/client_download_commands.hpp"

#include "cdn/client_download.hpp"

namespace frostmarch {

std::vector<CommandSpec> client_download_commands() {
  return {
      {"download_full_client", {},
       [](const CommandContext& context, const CommandArgs&) { return start_client_download(context, DownloadKind::Full); }},
      {"download_test_client", {},
       [](const CommandContext& context, const CommandArgs&) { return start_client_download(context, DownloadKind::Test); }},
  };
}

}  // namespace frostmarch
