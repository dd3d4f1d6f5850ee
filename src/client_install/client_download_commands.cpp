/*
 * Builds the command table entries that tie command names to the client download, repair and
 * install-space handlers. The handlers keep their own copies of the callbacks, because the
 * reference parameters need not outlive the call that builds the table.
 */
#include "client_install/client_download_commands.hpp"

#include "client_install/space_check.hpp"
#include "commands/names.hpp"

namespace frostmarch {

std::vector<CommandSpec> client_download_commands(const ClientPreparation& prepare_client,
                                                  const PatchedFiles& patched_files,
                                                  const RecheckPatches& recheck_patches) {
  auto start = [prepare_client](DownloadKind kind) {
    return [prepare_client, kind](const CommandContext& context, const CommandArgs&) {
      return start_client_download(context, kind, prepare_client);
    };
  };
  // Both download kinds finish with the same done event, so its name alone does not tell full from
  // test. The install-space entry names no done event.
  return {
      {names::command::kDownloadFullClient, {}, start(DownloadKind::Full), names::event::kDownloadFullClientDone},
      {names::command::kDownloadTestClient, {}, start(DownloadKind::Test), names::event::kDownloadFullClientDone},
      {names::command::kRepairClient, {},
       [patched_files, recheck_patches](const CommandContext& context, const CommandArgs&) {
         return start_client_repair(context, patched_files, recheck_patches);
       },
       names::event::kRepairClientDone},
      {names::command::kGetInstallSpace, {},
       [](const CommandContext& context, const CommandArgs&) { return install_space_report(context.platform); }},
  };
}

}  // namespace frostmarch
