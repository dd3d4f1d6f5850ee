/*
 * Tests the signed text that vouches for a release: fixed lines for application, version, size and
 * digest, then a signature over exactly those lines. Helpers make a good document for a few
 * program bytes, and each refusal changes one thing about it and looks for the matching reason.
 * The reasons also show the order of the checks: form first, then the signature, then whether the
 * contents suit this launcher.
 */
#include "selfupdate/release_statement.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/release_signing.hpp"

namespace frostmarch {
namespace {

using testing::kTestReleasePublicKey;
using testing::signed_statement;
using testing::statement_of;

// Only the length and the digest of these bytes enter a statement; the verifier is never given the
// program itself.
const std::string kProgram = "\x7f" "ELF new launcher bytes";

// By default a launcher at 1.0.0 has been told of 1.0.1, so a good document for 1.0.1 passes and
// any refusal comes from what a case changed.
Result<ReleaseStatement> verify(std::string_view document, std::string_view announced = "1.0.1",
                                std::string_view running = "1.0.0") {
  return verify_release_statement(document, {kTestReleasePublicKey, build::kAppId, announced, running});
}

// Changes the first match only. The searched text has to occur: otherwise find returns npos and
// replace throws std::out_of_range, so an outdated case fails loudly and does not test an
// unchanged document.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  return text.replace(text.find(from), from.size(), to);
}

// The expected body is spelled out byte by byte, final line feed included, because these bytes are
// what gets signed: another order or line end would make existing signatures invalid.
TEST(ReleaseStatement, WritesTheLinesInTheirFixedOrderAndReadsThemBack) {
  const ReleaseStatement statement{"net.example.app", "1.2.3", 42, std::string(64, 'a')};
  EXPECT_EQ(release_statement_body(statement),
            "frostmarch-release 1\napp net.example.app\nversion 1.2.3\nsize 42\nsha256 " + std::string(64, 'a') + "\n");

  const auto read = verify(signed_statement(statement_of(kProgram, "1.0.1")));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->app_id, build::kAppId);
  EXPECT_EQ(read->version, "1.0.1");
  EXPECT_EQ(read->size_bytes, kProgram.size());
  EXPECT_EQ(read->sha256, statement_of(kProgram, "1.0.1").sha256);
}

TEST(ReleaseStatement, RefusesAnythingButAStrictStatementSignedWithTheKey) {
  const std::string good = signed_statement(statement_of(kProgram, "1.0.1"));
  const std::string digest = statement_of(kProgram, "1.0.1").sha256;
  // Signs the body after it was altered, so the signature fits and the refusal can only come from
  // the rules for the lines.
  const auto sign_body = [](const std::string& body) {
    return body + "signature " + testing::sign_release(body) + "\n";
  };
  const std::string body = release_statement_body(statement_of(kProgram, "1.0.1"));
  struct Case {
    const char* what;
    std::string document;
    std::string reason;
  };
  // Rows that alter the finished document leave its signature stale. The carriage return is still
  // reported as a malformed line, so form is judged before the signature. "changed after signing"
  // names 1.0.2, not the announced 1.0.1, yet is refused for its signature, so that comes before
  // the versions. 18446744073709551616 is 2^64, one more than 64 bits can hold.
  const Case cases[] = {
      {"bare signature of the program", testing::sign_release(kProgram) + "\n", "old-style signature"},
      {"empty document", "", "does not begin with"},
      {"other format number", replaced(good, "release 1", "release 2"), "does not begin with"},
      {"carriage returns", replaced(good, "\nversion", "\r\nversion"), "line \"app\" is malformed"},
      {"lines out of order", sign_body(replaced(replaced(body, "version 1.0.1\n", ""), "sha256", "version 1.0.1\nsha256")),
       "expected the line \"version\""},
      {"blank value", sign_body(replaced(body, "version 1.0.1", "version ")), "line \"version\" is malformed"},
      {"value with a blank", sign_body(replaced(body, "version 1.0.1", "version 1.0 .1")), "malformed"},
      {"size with a leading zero", sign_body(replaced(body, "size ", "size 0")), "size is not a number"},
      {"size beyond 64 bits", sign_body(replaced(body, "size " + std::to_string(kProgram.size()), "size 18446744073709551616")),
       "size is not a number"},
      {"upper-case digest", sign_body(replaced(body, digest, "A" + digest.substr(1))), "64 lower-case hex"},
      {"short digest", sign_body(replaced(body, digest, digest.substr(1))), "64 lower-case hex"},
      {"no signature line", body, "expected the line \"signature\""},
      {"signature cut short", replaced(good, "signature ", "signature AAAA"), "not base64 of 64 bytes"},
      {"text after the signature", good + "extra\n", "text after the signature"},
      {"changed after signing", replaced(good, "1.0.1", "1.0.2"), "not signed with this launcher's release key"},
      {"signed by another key",
       signed_statement(statement_of(kProgram, "1.0.1"), "8LNpUhrl8XmM79IxccRZnRFhfMM42vjmX0B+L+a8OCo="),
       "not signed with this launcher's release key"},
      {"another application", signed_statement(statement_of(kProgram, "1.0.1", "org.example.other")),
       "for another application (org.example.other)"},
      {"another version than announced", signed_statement(statement_of(kProgram, "1.0.2")),
       "names version 1.0.2, not the announced 1.0.1"},
  };
  for (const auto& c : cases) {
    const auto read = verify(c.document);
    ASSERT_FALSE(read) << c.what;
    // Only a telling part of the text is compared, so the words around it may change without
    // breaking the table.
    EXPECT_THAT(read.error(), ::testing::HasSubstr(c.reason)) << c.what;
  }
}

// In the first half the statement, the announcement and the launcher all say 1.0.0. The announced
// version therefore matches, and only the rule that a release must be newer is left to refuse it.
TEST(ReleaseStatement, RefusesAVersionThatIsNotNewerAndABuildWithoutKey) {
  const std::string same = signed_statement(statement_of(kProgram, "1.0.0"));
  const auto not_newer = verify(same, "1.0.0", "1.0.0");
  ASSERT_FALSE(not_newer);
  EXPECT_EQ(not_newer.error(), "its version 1.0.0 is not newer than this launcher's 1.0.0");

  // An empty key, one that decodes to 3 bytes and one that is not base64 are all reported as a
  // build without a key, although the document is properly signed. The verifier is called directly
  // here because the helper always passes the test key.
  for (const char* key : {"", "AAAA", "not a key!"}) {
    const auto read = verify_release_statement(signed_statement(statement_of(kProgram, "1.0.1")),
                                               {key, build::kAppId, "1.0.1", "1.0.0"});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "this launcher was built without a release key to check it with");
  }
}

}  // namespace
}  // namespace frostmarch
