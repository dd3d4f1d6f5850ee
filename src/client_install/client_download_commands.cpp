#include "client_install/client_download_commands.hpp"

namespace frostmarch {

std::vector<CommandSpec> client_download_commands(const ClientPreparation& prepare_client) {
  auto start = [prepare_client](DownloadKind kind) {
    return [prepare_client, kind](const CommandContext& context, const CommandArgs&) {
      return start_client_download(context, kind, prepare_client);
    };
  };
  return {
      {"download_full_client", {}, start(DownloadKind::Full)},
      {"download_test_client", {}, start(DownloadKind::Test)},
  };
}

}  // namespace frostmarch
