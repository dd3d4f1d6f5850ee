// frostmarch-cdn's players' config.json (made and checked with the launcher's own reader) and its
// one form for keys on every subcommand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/launcher_config.hpp"
#include "integration/operator_tool_fixture.hpp"
#include "support/nginx_cdn.hpp"

namespace frostmarch {
namespace {

namespace fs = std::filesystem;
using frostmarch::testing::CliRun;
using frostmarch::testing::NginxCdn;
using frostmarch::testing::OperatorToolTest;
using frostmarch::testing::read_file;
using frostmarch::testing::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

// One run of the tool and what must come of it. The args are only what differs between the cases:
// each loop puts its own subcommand in front, and the config check loop takes args[0] as a file
// name instead.
struct ToolCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string text;  // part of what the tool printed (standard output and error together)
};

TEST_F(OperatorToolTest, ConfigMakeWritesOnlyAFileTheLauncherReadsAsGiven) {
  const std::string out = (tmp_ / "ship/config.json").string();
  // Accepted cases must begin with --cdn and its value, then --realm and its value, because the
  // loop reads args[1] and args[3] as the expected fields. Exit code 1 is a value that was
  // refused, 2 an option that is missing. The base path without wow-updates only earns a warning,
  // so its file is still written.
  const std::vector<ToolCase> cases{
      {"https CDN, realm, website and bug tracker",
       {"--cdn", "https://cdn.example.net/wow-updates", "--realm", "logon.example.net", "--website",
        "https://example.net/", "--bug-report", "https://example.net/bug_tracker"},
       0, "written"},
      {"plain HTTP on this machine", {"--cdn", "http://127.0.0.1:8080/wow-updates", "--realm", "127.0.0.1"}, 0,
       "written"},
      {"base path without wow-updates", {"--cdn", "https://cdn.example.net/files", "--realm", "203.0.113.7"}, 0,
       "warning: the CDN address does not end in /wow-updates"},
      {"plain HTTP elsewhere", {"--cdn", "http://cdn.example.net/wow-updates", "--realm", "203.0.113.7"}, 1,
       "is not HTTPS"},
      {"not an address", {"--cdn", "cdn.example.net/wow-updates", "--realm", "203.0.113.7"}, 1,
       "is not an address such as"},
      {"realm with quotes", {"--cdn", "https://cdn.example.net/wow-updates", "--realm", "\"logon\""}, 1,
       "holds quotes, blanks or control characters"},
      {"realm with a line end", {"--cdn", "https://cdn.example.net/wow-updates", "--realm", "logon\nset x"}, 1,
       "holds quotes, blanks or control characters"},
      {"website that is no web address",
       {"--cdn", "https://cdn.example.net/wow-updates", "--realm", "203.0.113.7", "--website", "javascript:x"}, 1,
       "is not a web address"},
      {"missing realm", {"--cdn", "https://cdn.example.net/wow-updates"}, 2, "--realm is required"},
  };
  for (const auto& c : cases) {
    // An accepted case leaves its file behind. Without this removal the next refused case would
    // find that old file and fail the check that nothing was written.
    fs::remove(out);
    std::vector<std::string> args{"config", "make", "--out", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun made = run(args);
    EXPECT_EQ(made.exit_code, c.exit_code) << c.name << "\n" << made.err;
    EXPECT_THAT(made.out + made.err, HasSubstr(c.text)) << c.name;
    if (c.exit_code != 0) {
      EXPECT_FALSE(fs::exists(out)) << c.name;
      continue;
    }
    // The launcher's own reader takes the file, and config check agrees.
    auto file = parse_config_file(read_file(out));
    // The lines below read through the result, so a file the reader refuses has to end the test
    // here.
    ASSERT_TRUE(file) << c.name << ": " << file.error();
    // Compared with the arguments as they were typed: the address and the realm must pass through
    // make and the reader unchanged.
    EXPECT_EQ(file->cdnBaseUrl, c.args[1]) << c.name;
    EXPECT_EQ(file->realmlist, c.args[3]) << c.name;
    const CliRun checked = run({"config", "check", out});
    EXPECT_EQ(checked.exit_code, 0) << c.name << "\n" << checked.out << checked.err;
  }
  // Without --out the file is printed.
  const CliRun printed = run({"config", "make", "--cdn", "https://cdn.example.net/wow-updates", "--realm", "10.0.0.5"});
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  // The whole text is fixed: two-space indent, a final line end, and no members for the website
  // and bug tracker that were not given.
  EXPECT_EQ(printed.out, "{\n  \"cdnBaseUrl\": \"https://cdn.example.net/wow-updates\",\n  \"realmlist\": \"10.0.0.5\"\n}\n");
}

TEST_F(OperatorToolTest, ConfigCheckGivesTheLaunchersVerdictWithLineAndColumn) {
  // Each text has one fault. The file none.json of the missing file case is left out here on
  // purpose, so that it does not exist.
  const std::vector<std::pair<std::string, std::string>> files{
      {"trailing-comma.json", "{\n  \"cdnBaseUrl\": \"https://cdn.example.net/wow-updates\",\n}\n"},
      {"repeated.json", R"({"realmlist": "a", "realmlist": "b"})"},
      {"bom.json", "\xEF\xBB\xBF{\"realmlist\": \"a\"}"},
      {"number.json", "{\"realmlist\": 5}"},
      {"not-utf8.json", "{\"realmlist\": \"\xFF\"}"},
      {"http.json", R"({"cdnBaseUrl": "http://cdn.example.net/wow-updates", "realmlist": "10.0.0.5"})"},
      {"misspelt.json", R"({"cdnBaseURL": "https://cdn.example.net/wow-updates", "realmlist": "10.0.0.5"})"},
  };
  for (const auto& [name, text] : files) write_file(tmp_ / name, text);
  const std::vector<ToolCase> cases{
      {"trailing comma", {"trailing-comma.json"}, 1, "trailing-comma.json: trailing comma at line 3 column 1"},
      {"repeated key", {"repeated.json"}, 1, "duplicate field `realmlist` at line 1 column 30"},
      {"byte-order mark", {"bom.json"}, 1, "at line 1 column 1"},
      {"value of another type", {"number.json"}, 1, "invalid type: integer `5`, expected a string"},
      {"not UTF-8", {"not-utf8.json"}, 1, "not UTF-8 text"},
      {"missing file", {"none.json"}, 1, "none.json: "},
      {"plain HTTP CDN", {"http.json"}, 1, "FAIL: the CDN address \"http://cdn.example.net/wow-updates\" is not HTTPS"},
      {"misspelt key", {"misspelt.json"}, 0, "warning: the key \"cdnBaseURL\" is not one the launcher reads"},
  };
  for (const auto& c : cases) {
    const CliRun checked = run({"config", "check", (tmp_ / c.args[0]).string()});
    EXPECT_EQ(checked.exit_code, c.exit_code) << c.name << "\n" << checked.out << checked.err;
    EXPECT_THAT(checked.out + checked.err, HasSubstr(c.text)) << c.name << "\n" << checked.out << checked.err;
  }
  // A refused file also needs its consequence spelled out: one bad key costs the realm and the CDN
  // address alike, since nothing of the file is used.
  const CliRun passed_over = run({"config", "check", (tmp_ / "repeated.json").string()});
  EXPECT_THAT(passed_over.err, HasSubstr("launchers pass over the whole file and use their built-in CDN and realm"));
  // With cdnBaseURL ignored, the real key cdnBaseUrl counts as not set, and the summary on
  // standard output has to show that.
  const CliRun misspelt = run({"config", "check", (tmp_ / "misspelt.json").string()});
  EXPECT_THAT(misspelt.out, ::testing::ContainsRegex("cdnBaseUrl: +not set: the launcher's built-in value"));
}

TEST_F(OperatorToolTest, KeysHaveOneFormOnEverySubcommandAndAreCheckedFirst) {
  const std::string public_base64 = make_keys();
  NginxCdn cdn;
  // The tool gets the parent of the served objects folder, so that the release it publishes lands
  // where the check requests below look for it.
  const std::string out = cdn.objects().parent_path().string();
  // A signed release has to be on the CDN first, or the accepted keys below would have nothing to
  // verify.
  ASSERT_EQ(run({"launcher", write_launcher("1.0.1", public_base64).string(), "--version", "1.0.1", "--private-key",
                 private_key().string(), "--out", out})
                .exit_code,
            0);
  write_file(tmp_ / "garbage.pub", "not a key\n");
  // The option takes a file path or the base64 text itself. In this table exit_code 0 marks a key
  // that is accepted; the tool's real exit code is compared only for refused keys.
  const std::vector<ToolCase> cases{
      {"public key file", {"--public-key", public_key().string()}, 0, "verifies with the key"},
      {"public key as base64", {"--public-key", public_base64}, 0, "verifies with the key"},
      {"garbage text", {"--public-key", "release.pub"}, 1,
       "--public-key \"release.pub\" is neither a public key file nor the base64 of a 32-byte Ed25519 public key"},
      {"file without a key", {"--public-key", (tmp_ / "garbage.pub").string()}, 1, "does not hold a public key"},
      {"private key file", {"--public-key", private_key().string()}, 1, "is a private key"},
  };
  for (const auto& c : cases) {
    // The request log grows over all the cases, so the count is taken anew before each run.
    const std::size_t requests_before = cdn.requests().size();
    std::vector<std::string> args{"check", cdn.base_url()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun checked = run(args);
    EXPECT_THAT(checked.out + checked.err, HasSubstr(c.text)) << c.name << "\n" << checked.out << checked.err;
    // Only the release's own rows matter here; a refused key stops before any request.
    if (c.exit_code != 0) {
      EXPECT_EQ(checked.exit_code, 1) << c.name;
      EXPECT_EQ(cdn.requests().size(), requests_before) << c.name;
    }
  }
  // Unlike --public-key, --private-key takes no key as text: even well-formed base64 is turned
  // down, with a pointer to the PEM file.
  const CliRun text_private = run({"sign", write_launcher("1.0.2", public_base64).string(), "--version", "1.0.2",
                                   "--private-key", public_base64});
  EXPECT_EQ(text_private.exit_code, 1);
  EXPECT_THAT(text_private.err, HasSubstr("--private-key takes the PEM file keygen wrote"));
}

TEST_F(OperatorToolTest, SignWarnsWhenTheProgramIsNotABuildTheSignatureFits) {
  const std::string public_base64 = make_keys();
  const std::string other_key = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  write_file(tmp_ / "notes.txt", "release notes");
  struct Case {
    const char* name;
    // Called inside the loop and not while the table is built, so each program is written just
    // before it is signed.
    std::function<fs::path()> program;
    std::string warning;  // "" when none is due
  };
  // Every program is signed as 1.0.2 with the same private key. The second case therefore differs
  // only in its built-in key, and the third only in its built-in version.
  const std::vector<Case> cases{
      {"build with the signing key", [&] { return write_launcher("1.0.2", public_base64); }, ""},
      {"build with another key", [&] { return write_launcher("1.0.2", other_key); },
       "checks its updates with the public key \"" + other_key + "\""},
      {"build of another version", [&] { return write_launcher("1.0.3", public_base64); },
       "is launcher version 1.0.3, not 1.0.2"},
      {"no launcher at all", [&] { return tmp_ / "notes.txt"; }, "no launcher identity found"},
  };
  for (const auto& c : cases) {
    const fs::path program = c.program();
    const CliRun signed_it = run({"sign", program.string(), "--version", "1.0.2", "--private-key", private_key().string()});
    // A mismatch is a warning and not a refusal: the tool still ends with 0 and leaves the .sig
    // beside the program.
    EXPECT_EQ(signed_it.exit_code, 0) << c.name << "\n" << signed_it.err;
    EXPECT_TRUE(fs::exists(program.string() + ".sig")) << c.name;
    if (c.warning.empty()) {
      EXPECT_THAT(signed_it.err, Not(HasSubstr("warning"))) << c.name;
    } else {
      // The warning has to start with the path of the program; the reason is looked for
      // separately, anywhere in the error output.
      EXPECT_THAT(signed_it.err, HasSubstr("warning: " + program.string())) << c.name;
      EXPECT_THAT(signed_it.err, HasSubstr(c.warning)) << c.name;
    }
  }
}

}  // namespace
}  // namespace frostmarch
