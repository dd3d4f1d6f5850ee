#include <gtest/gtest.h>

#include "net/content_range.hpp"
#include "net/http_client.hpp"
#include "net/transfer.hpp"

namespace frostmarch {
namespace {

TEST(JoinCdnUrl, TrimsSlashesBetweenBaseAndKeyOnly) {
  struct Case {
    const char* base;
    const char* key;
    const char* url;
  };
  const Case cases[] = {
      {"https://cdn.test/wow-updates///", "//client/client.json", "https://cdn.test/wow-updates/client/client.json"},
      {"https://cdn.test/wow-updates", "client.zip", "https://cdn.test/wow-updates/client.zip"},
      {"https://cdn.test/a", "", "https://cdn.test/a/"},
      {"", "/x", "/x"},
      {"https://cdn.test/a/", "b//c/", "https://cdn.test/a/b//c/"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_cdn_url(c.base, c.key), c.url) << c.base << " + " << c.key;
}

// A ranged read trusts only a span it can read whole: anything odd counts as no span.
TEST(ContentRangeHeader, ReadsTheSpanAndTheTotalOrNothing) {
  using Span = std::optional<std::uint64_t>;
  struct Case {
    const char* value;
    Span first, last, total;
  };
  const Case cases[] = {
      {"bytes 0-99/1234", 0, 99, 1234},
      {"bytes */1234", std::nullopt, std::nullopt, 1234},
      {"bytes 1168-1233/*", 1168, 1233, std::nullopt},
      {"bytes 10-9/100", std::nullopt, std::nullopt, 100},
      {"bytes -5-9/100", std::nullopt, std::nullopt, 100},
      {"bytes 0-99/18446744073709551616", 0, 99, std::nullopt},
      {"items 0-9/100", std::nullopt, std::nullopt, 100},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const ContentRange range = parse_content_range(c.value);
    EXPECT_EQ(range.first, c.first) << c.value;
    EXPECT_EQ(range.last, c.last) << c.value;
    EXPECT_EQ(range.total, c.total) << c.value;
  }
}

TEST(TransientTransferError, LooksForItsWordsInTheWholeLowerCasedText) {
  struct Case {
    const char* text;
    bool transient;
  };
  const Case cases[] = {
      {"error sending request for url (https://cdn.test/a)", true},
      {"request or response body error for url (https://cdn.test/a)", true},
      {"504 Gateway Timeout https://cdn.test/a", true},
      {"408 Request Timeout https://cdn.test/a", true},
      {"511 Network Authentication Required https://cdn.test/a", true},
      {"Operation TIMED OUT", true},
      {"Connection Reset by peer", true},
      {"unexpected EOF", true},
      {"Broken pipe", true},
      {"503 Service Unavailable https://cdn.test/a", false},
      {"404 Not Found https://cdn.test/a", false},
      {"416 Range Not Satisfiable https://cdn.test/a", false},
      {"404 Not Found https://cdn.test/network/a", true},
      {"No space left on device", false},
      {"Paused by user", false},
      {"error decoding response body", false},
      {"NETWOR\xE2\x84\xAA down", true},  // KELVIN SIGN lower-cases to k
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_transient_transfer_error(c.text), c.transient) << c.text;
}

TEST(HttpStatusText, CodePhraseAndUrl) {
  EXPECT_EQ(http_status_text(404, "https://cdn.test/x"), "404 Not Found https://cdn.test/x");
  EXPECT_EQ(http_status_text(416, "u"), "416 Range Not Satisfiable u");
  EXPECT_EQ(http_status_text(504, "u"), "504 Gateway Timeout u");
  EXPECT_EQ(http_status_text(511, "u"), "511 Network Authentication Required u");
  EXPECT_EQ(http_status_text(599, "u"), "599 <unknown status code> u");
}

TEST(TransferErrorKind, DecidedWhereTheFailureIsMet) {
  struct Case {
    long status;
    const char* url;
    ErrorKind kind;
  };
  const Case cases[] = {
      {404, "https://cdn.test/a", ErrorKind::NotFound},
      {503, "https://cdn.test/a", ErrorKind::Failed},
      {504, "https://cdn.test/a", ErrorKind::Transient},
      {404, "https://cdn.test/404/a", ErrorKind::NotFound},
      {500, "https://cdn.test/404/a", ErrorKind::Failed},  // a 404 in the address is no answer of 404
      {404, "https://cdn.test/network/a", ErrorKind::Transient},  // the repeat rule reads the whole text
  };
  for (const auto& c : cases) {
    const Error error = http_status_error(c.status, c.url);
    EXPECT_EQ(error.message, http_status_text(c.status, c.url));
    EXPECT_EQ(error.kind, c.kind) << error.message;
  }
  EXPECT_EQ(transfer_error("error sending request for url (https://cdn.test/a)").kind, ErrorKind::Transient);
  EXPECT_EQ(transfer_error("error following redirect for url (https://cdn.test/a)").kind, ErrorKind::Failed);
}

}  // namespace
}  // namespace frostmarch
