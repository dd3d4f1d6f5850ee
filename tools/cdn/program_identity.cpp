/*
 * Compares the application id, version and update public key read out of a launcher program with
 * this build's id and the release's version and signing key, and returns an error for the first
 * that differs.
 */
#include "program_identity.hpp"

#include <string>

#include "build_config.hpp"
#include "selfupdate/release_identity.hpp"

namespace frostmarch::operator_tool {

Status check_program_identity(const std::filesystem::path& program, std::string_view version,
                              std::string_view signing_public_key) {
  auto identity = read_release_identity(program);
  if (!identity) return std::move(identity).take_error();
  const std::string name = program.string();
  // The id comes first: the advice on version and key further down only makes sense for a launcher
  // of this application.
  if (identity->app_id != build::kAppId)
    return make_error(name + " is a launcher of the application " + identity->app_id + ", not " + build::kAppId);
  if (identity->version != version)
    return make_error(name + " is launcher version " + identity->version + ", not " + std::string(version) +
                      ": publish it as --version " + identity->version +
                      ", or build it with -DFROSTMARCH_LAUNCHER_VERSION=" + std::string(version));
  // The keys are compared as text, so both sides must spell the base64 in the same way.
  if (identity->update_public_key != signing_public_key)
    return make_error(name + " checks its updates with the public key \"" + identity->update_public_key +
                      "\", not the one of the signing key (\"" + std::string(signing_public_key) +
                      "\"): players could never verify the release after it. Sign with the key it was built "
                      "with, or build it with -DFROSTMARCH_UPDATE_PUBLIC_KEY=" + std::string(signing_public_key));
  return {};
}

}  // namespace frostmarch::operator_tool
