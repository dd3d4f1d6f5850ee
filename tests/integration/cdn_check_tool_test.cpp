// frostmarch-cdn check against a CDN published with the tool and served by nginx: each fault
// players would meet is a failing row, and every verdict rests on an answer from the server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "integration/operator_tool_fixture.hpp"
#include "support/nginx_cdn.hpp"
#include "support/test_bytes.hpp"

namespace frostmarch {
namespace {

namespace fs = std::filesystem;
using frostmarch::testing::CliRun;
using frostmarch::testing::kEmptyZip;
using frostmarch::testing::NginxCdn;
using frostmarch::testing::NginxCdnOptions;
using frostmarch::testing::OperatorToolTest;
using frostmarch::testing::patterned_bytes;
using frostmarch::testing::read_file;
using frostmarch::testing::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

// A CDN published with the tool as MINIO_SETUP.md describes it, served by nginx: a client
// archive, a patch release of two files, a signed launcher release and news.
class CdnCheckTest : public OperatorToolTest {
 protected:
  // Fills the server's object folder by running the operator's own commands, so the check reads
  // what they really write. The commands get the parent of objects() as --out, and their results
  // appear below objects() itself. A failed ASSERT here returns from this helper only, not from
  // the test that called it.
  void publish(const NginxCdn& cdn) {
    const std::string out = cdn.objects().parent_path().string();
    write_file(tmp_ / "release/client.zip", kEmptyZip);
    write_file(tmp_ / "patch/Data/patch-3.MPQ", "patch three");
    write_file(tmp_ / "patch/Data/enUS/patch-enUS-3.MPQ", "locale patch three");
    ASSERT_EQ(run({"client", (tmp_ / "release/client.zip").string(), "--out", out}).exit_code, 0);
    ASSERT_EQ(run({"patches", (tmp_ / "patch").string(), "--version", "3", "--out", out}).exit_code, 0);
    // Tests with a table of cases publish once per case on the same fixture. The key pair is made
    // the first time and kept, so each of those releases is signed with the key whose public half
    // check() passes on.
    if (key_.empty()) key_ = make_keys();
    const CliRun release = run({"launcher", write_launcher("1.0.1", key_).string(), "--version", "1.0.1",
                                "--private-key", private_key().string(), "--out", out});
    ASSERT_EQ(release.exit_code, 0) << release.err;
    cdn.put("news/news.json", R"([{"title": "Welcome", "date": "2026-12-01", "body": "<p>Hi</p>"}])");
  }

  // Passes --full, which the cases that alter an object's bytes but not its size use. Tests that
  // want the check without it call run() themselves.
  CliRun check(const NginxCdn& cdn, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"check", cdn.base_url(), "--public-key", public_key().string(), "--full"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }

  // Rows whose subject is exactly `subject`.
  static std::size_t rows_about(const std::string& table, const std::string& subject) {
    std::size_t count = 0;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
      // The verdict fills the first six columns ("ok" and four spaces, "FAIL" and two), so the
      // subject starts at index 6. The two spaces required after it make the match exact:
      // "patches/3/Data/patch-3.MPQ" does not count the row "patches/3/Data/patch-3.MPQ SHA-256",
      // where a single space follows. Lines of six characters or fewer are skipped first, because
      // compare throws when its position lies beyond the end of the string.
      if (line.size() > 6 && line.compare(6, subject.size() + 2, subject + "  ") == 0) ++count;
    }
    return count;
  }

  std::string key_;
};

TEST_F(CdnCheckTest, AWellPublishedCdnHolds) {
  NginxCdn cdn;
  publish(cdn);
  const CliRun outcome = check(cdn);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
  EXPECT_THAT(outcome.out, Not(HasSubstr("FAIL")));
  // A warning leaves the exit code at 0, as the news item below shows, so only the table can tell
  // that there was none.
  EXPECT_THAT(outcome.out, Not(HasSubstr("warn")));
  for (const char* row : {"ok    address", "ok    TLS", "ok    client/client.json", "ok    client/client.zip SHA-256",
                          "ok    patches/3/Data/patch-3.MPQ", "ok    launcher/1.0.1/wow-frostmarch-launcher.sig",
                          "ok    news/news.json"})
    EXPECT_THAT(outcome.out, HasSubstr(row));

  // A news body players would not see whole is worth a warning, not a failure.
  cdn.put("news/news.json", R"([{"title": "Hi", "body": "<a href=x onclick=go()>x</a>"}])");
  const CliRun warned = check(cdn);
  EXPECT_EQ(warned.exit_code, 0) << warned.out;
  EXPECT_THAT(warned.out, HasSubstr("item 1: the page strips the onclick attribute of <a>"));
}

TEST_F(CdnCheckTest, EachFaultPlayersWouldMeetIsReported) {
  struct Case {
    const char* name;
    NginxCdnOptions server;
    // Runs after publishing and before the check. Faults of the server itself come from the
    // options above instead, and their function does nothing.
    std::function<void(const NginxCdn&)> break_it;
    std::string text;
  };
  // The sizes in the expected texts follow from the contents: the empty zip has 22 bytes, and
  // "trailing" makes it 30; "patch three" has 11, against 60 times 'p'; "another program" has 15.
  // "patch THREE" also has 11 bytes, so the size agrees and only the SHA-256 can give it away.
  const std::vector<Case> cases{
      {"missing patch file", {}, [](const NginxCdn& cdn) { fs::remove(cdn.objects() / "patches/3/Data/patch-3.MPQ"); },
       "FAIL  patches/3/Data/patch-3.MPQ"},
      {"archive of another size", {},
       [](const NginxCdn& cdn) { cdn.put("client/client.zip", kEmptyZip + "trailing"); },
       "bytes on the CDN, but client/client.json says 22"},
      {"patch file of another size than version.json declares", {},
       [](const NginxCdn& cdn) { cdn.put("patches/3/Data/patch-3.MPQ", std::string(60, 'p')); },
       "60 bytes on the CDN, but version.json says 11"},
      {"patch file of its size but other bytes", {},
       [](const NginxCdn& cdn) { cdn.put("patches/3/Data/patch-3.MPQ", "patch THREE"); },
       "the SHA-256 on the CDN is"},
      {"server ignoring Range", {.ranges = false}, [](const NginxCdn&) {}, "ignores Range"},
      {"launcher program of another size than its release statement declares", {},
       [](const NginxCdn& cdn) { cdn.put("launcher/1.0.1/wow-frostmarch-launcher", "another program"); },
       "15 bytes on the CDN, but its release statement says"},
      {"launcher program of its size but other bytes", {},
       [](const NginxCdn& cdn) {
         std::string program = read_file(cdn.objects() / "launcher/1.0.1/wow-frostmarch-launcher");
         // Replaces one byte by a different one whatever the program starts with: '#' becomes '%',
         // and anything else becomes '#'. The length stays as the release statement declares it,
         // so the size comparison passes and the hash has to differ.
         program[0] = '#' == program[0] ? '%' : '#';
         cdn.put("launcher/1.0.1/wow-frostmarch-launcher", program);
       },
       "the SHA-256 on the CDN is"},
      {"news that is not JSON", {}, [](const NginxCdn& cdn) { cdn.put("news/news.json", "[{\"title\": "); },
       "not valid JSON"},
      {"untrusted certificate", {},
       [](const NginxCdn&) { ::setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", 1); },
       "the server's certificate is not trusted"},
      {"plain HTTP", {.tls = false}, [](const NginxCdn&) {}, "FAIL  address"},
  };
  for (const auto& c : cases) {
    // A new server for each case keeps one case's broken objects out of the next.
    NginxCdn cdn(c.server);
    publish(cdn);
    c.break_it(cdn);
    const CliRun outcome = check(cdn);
    // Each case has a single fault, and that alone must turn the exit code to 1; the text then
    // shows that the right fault was found.
    EXPECT_EQ(outcome.exit_code, 1) << c.name << "\n" << outcome.out;
    EXPECT_THAT(outcome.out, HasSubstr(c.text)) << c.name;
  }
  // Signed with another key than the launchers check.
  NginxCdn cdn;
  publish(cdn);
  // The objects are intact here and only the key given to the check differs. The command is
  // spelled out because check() would pass the fixture's own public key.
  const CliRun other_key = run({"check", cdn.base_url(), "--public-key", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="});
  EXPECT_EQ(other_key.exit_code, 1);
  EXPECT_THAT(other_key.out, HasSubstr("launchers would refuse this release"));
}

TEST_F(CdnCheckTest, AnObjectCarriedIntoLaterReleasesIsCheckedOnce) {
  NginxCdn cdn;
  publish(cdn);
  // The folder for release 4 holds only the new file. With --carry-forward the release also keeps
  // patch-3.MPQ from release 3, under its old key patches/3/, so two releases name the same
  // object.
  write_file(tmp_ / "patch-4/Data/patch-4.MPQ", "patch four");
  ASSERT_EQ(run({"patches", (tmp_ / "patch-4").string(), "--version", "4", "--out",
                 cdn.objects().parent_path().string(), "--carry-forward"})
                .exit_code,
            0);
  const CliRun outcome = check(cdn);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
  for (const std::string key : {"patches/3/Data/patch-3.MPQ", "patches/4/Data/patch-4.MPQ"}) {
    // An object has one row under its key and another under its key with " SHA-256". They are
    // counted apart, and a second check of the carried object would make either count 2.
    EXPECT_EQ(rows_about(outcome.out, key), 1u) << key << "\n" << outcome.out;
    EXPECT_EQ(rows_about(outcome.out, key + " SHA-256"), 1u) << key << "\n" << outcome.out;
  }
}

// A release that changes patch-3.MPQ in place lists a delta; the check treats it as it treats
// every object the list names.
TEST_F(CdnCheckTest, DeltaObjectsAreCheckedLikeOtherObjects) {
  // Only the start of the delta's key: the rest of the file name is left open, and the substring
  // match on the table does not need it.
  const std::string delta_key = "patches/3.1/Data/patch-3.MPQ.from-";
  struct Case {
    const char* name;
    // Gets the delta's path, which is known only once the releases are published and the folder
    // has been searched.
    std::function<void(const fs::path& delta)> break_it;
    // Whether to pass --full. A missing object or a wrong size must be reported without it; the
    // case with altered bytes of the right size runs with it.
    bool full;
    std::string text;
  };
  const std::vector<Case> cases{
      {"intact", [](const fs::path&) {}, true, "ok    " + delta_key},
      {"missing", [](const fs::path& delta) { fs::remove(delta); }, false, "FAIL  " + delta_key},
      {"of another size", [](const fs::path& delta) { write_file(delta, read_file(delta) + "x"); }, false,
       "bytes on the CDN, but version.json says"},
      {"of its size but other bytes",
       [](const fs::path& delta) {
         std::string bytes = read_file(delta);
         // Flipping the lowest bit always changes the byte and never the length, so the size still
         // matches version.json.
         bytes.back() = static_cast<char>(bytes.back() ^ 1);
         write_file(delta, bytes);
       },
       true, "the SHA-256 on the CDN is"},
  };
  const std::string base = patterned_bytes(1 << 16, 3);
  std::string changed = base;
  // Overwrites 8 bytes with 8 others at offset 1000, so both versions have 65,536 bytes and differ
  // only there.
  changed.replace(1000, 8, "CHANGED!");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NginxCdn cdn;
    publish(cdn);
    const std::string out = cdn.objects().parent_path().string();
    write_file(tmp_ / "base/Data/patch-3.MPQ", base);
    write_file(tmp_ / "changed/Data/patch-3.MPQ", changed);
    // The order matters: 3.0 has to be in place before 3.1 is published, since the delta leads
    // from an earlier content of patch-3.MPQ to the new one. Both folders use the same relative
    // path, which makes the second file a change of the first and not an additional file.
    ASSERT_EQ(run({"patches", (tmp_ / "base").string(), "--version", "3.0", "--out", out, "--carry-forward"}).exit_code, 0);
    ASSERT_EQ(run({"patches", (tmp_ / "changed").string(), "--version", "3.1", "--out", out, "--carry-forward"}).exit_code, 0);
    std::vector<fs::path> deltas;
    for (const auto& item : fs::directory_iterator(cdn.objects() / "patches/3.1/Data"))
      if (item.path().extension() == ".zst") deltas.push_back(item.path());
    // Stops the test unless there is exactly one delta, because deltas[0] is used next and would
    // be out of range in an empty list.
    ASSERT_EQ(deltas.size(), 1u);
    c.break_it(deltas[0]);
    const CliRun outcome = c.full ? check(cdn) : run({"check", cdn.base_url(), "--public-key", public_key().string()});
    // The expected exit code is read off the expected row: a text starting with "ok" means 0, and
    // the three faults mean 1.
    EXPECT_EQ(outcome.exit_code, c.text.starts_with("ok") ? 0 : 1) << outcome.out;
    EXPECT_THAT(outcome.out, HasSubstr(c.text)) << outcome.out;
  }
}

// Only an answer over TLS earns a TLS verdict; an address that serves nothing says what to look at.
TEST_F(CdnCheckTest, AnAddressThatServesNothingGetsNoTlsVerdictAndAHint) {
  NginxCdn cdn;
  // The server does hold a complete release, so in the cases that reach it the address alone is at
  // fault.
  publish(cdn);
  // Scheme, address and port without the /wow-updates path that base_url() carries.
  const std::string host = "https://127.0.0.1:" + std::to_string(cdn.port());
  struct Case {
    const char* name;
    std::string url;
    std::string text;
    // True where the server answers over TLS, even if it has nothing at that path; false where no
    // connection comes about.
    bool tls_verdict;
  };
  // The two hints depend on how the address ends. Without /wow-updates the path itself is in
  // doubt; with it, as in /other/wow-updates/, the question is whether the objects were uploaded
  // there.
  const std::vector<Case> cases{
      {"closed port", "https://127.0.0.1:1/wow-updates", "no server answered at this address", false},
      {"base path without wow-updates", host, "nothing is published under this address; does it end in /wow-updates?",
       true},
      {"wow-updates folder left empty", host + "/other/wow-updates/",
       "nothing is published under this address; were the objects uploaded below wow-updates/?", true},
  };
  for (const auto& c : cases) {
    const CliRun outcome = run({"check", c.url});
    EXPECT_EQ(outcome.exit_code, 1) << c.name << "\n" << outcome.out;
    EXPECT_THAT(outcome.out, HasSubstr(c.text)) << c.name << "\n" << outcome.out;
    // The closed port must leave no TLS row at all, neither a good nor a bad one, while the other
    // two addresses get exactly one.
    EXPECT_EQ(rows_about(outcome.out, "TLS"), c.tls_verdict ? 1u : 0u) << c.name << "\n" << outcome.out;
    // The closing line that declares the CDN good must not appear beside a failure.
    EXPECT_THAT(outcome.out, Not(HasSubstr("the CDN serves what launchers need"))) << c.name;
  }
}

}  // namespace
}  // namespace frostmarch
