#pragma once
// frostmarch-cdn run as the operator runs it: the program, a temporary folder with the operator's
// keys and CDN folder, and the launcher's own readers for what it wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "build_config.hpp"
#include "core/strict_json.hpp"
#include "selfupdate/release_identity.hpp"
#include "selfupdate/release_statement.hpp"
#include "support/cli_runner.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch::testing {

// The smallest ZIP archive: an end-of-central-directory record and no entries.
const std::string kEmptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');

class OperatorToolTest : public ::testing::Test {
 protected:
  CliRun run(const std::vector<std::string>& args) {
    CliOptions options;
    options.program = FROSTMARCH_BINARY_DIR "/tools/cdn/frostmarch-cdn";
    return run_cli(args, options);
  }

  // Makes the operator's key pair under the temporary folder; returns the public key's base64.
  std::string make_keys() {
    const CliRun keygen =
        run({"keygen", "--private-key", private_key().string(), "--public-key", public_key().string()});
    EXPECT_EQ(keygen.exit_code, 0) << keygen.err;
    std::string text = read_file(public_key());
    return text.substr(0, text.find('\n'));
  }

  // A stand-in launcher program carrying the identity a build embeds.
  std::filesystem::path write_launcher(const std::string& version, const std::string& key,
                                       const std::string& app_id = build::kAppId) {
    const std::filesystem::path program =
        tmp_ / ("build-" + version + "-" + std::to_string(key.size()) + "-" + app_id) / "wow-frostmarch-launcher";
    write_file(program, "#!/bin/sh\necho new launcher\nexit 0\n# " + release_identity_mark({app_id, version, key}));
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
  }

  std::filesystem::path private_key() const { return tmp_ / "keys/release.pem"; }
  std::filesystem::path public_key() const { return tmp_ / "keys/release.pub"; }
  std::filesystem::path cdn() const { return tmp_ / "cdn/wow-updates"; }
  std::string root() const { return (tmp_ / "cdn").string(); }

  template <class Record>
  Record read_document(const std::string& key) {
    auto object = json::parse_object(read_file(cdn() / key));
    EXPECT_TRUE(object.ok()) << key << ": " << object.error();
    auto record = Record::read(*object);
    EXPECT_TRUE(record.ok()) << key << ": " << record.error();
    return *record;
  }

  static Result<ReleaseStatement> verify_statement(const std::filesystem::path& document, std::string_view public_key,
                                                   std::string_view announced_version) {
    return verify_release_statement(read_file(document), {public_key, build::kAppId, announced_version, "1.0.0"});
  }

  TempFolder tmp_;
};

}  // namespace frostmarch::testing
