/*
 * Tests the rules around a transfer without making one: how an address is put together, what a
 * Content-Range header says, which failures deserve another attempt and which addresses may be
 * contacted. Each rule gets literal values and is compared with a table. Errors are classified
 * from curl's result and the HTTP status, while the address goes only into the message and the
 * place.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "net/content_range.hpp"
#include "net/http_client.hpp"
#include "net/transfer.hpp"
#include "net/transport_rule.hpp"

namespace frostmarch {
namespace {

// All slashes at the end of the base and at the start of the key give way to a single one, even
// when the key is empty. Slashes inside either part stay, as in "b//c/", since they belong to the
// key's name.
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
  // The span and the total are judged apart, so one may be missing while the other is good. "bytes
  // 10-9/100" runs backwards and loses its span but keeps 100; a total of 2^64 does not fit and is
  // dropped while 0-99 stays. First and last come together or not at all.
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

// Another attempt is made on what the transfer ended with, never on words in its text.
TEST(TransientTransferError, FollowsCurlsResultAndTheStatus) {
  struct Case {
    CURLcode result;
    long status;
    bool transient;
  };
  // Any curl failure is decided by its own code, here with status 0; the status counts once curl
  // reports CURLE_OK. Broken connections and the statuses 408, 429 and 5xx may pass by themselves.
  // A failed certificate check, a local write error or a 404 would most likely end the same way
  // again.
  const Case cases[] = {
      {CURLE_COULDNT_CONNECT, 0, true},        {CURLE_COULDNT_RESOLVE_HOST, 0, true},
      {CURLE_OPERATION_TIMEDOUT, 0, true},     {CURLE_RECV_ERROR, 0, true},
      {CURLE_SEND_ERROR, 0, true},             {CURLE_PARTIAL_FILE, 0, true},
      {CURLE_GOT_NOTHING, 0, true},            {CURLE_SSL_CONNECT_ERROR, 0, true},
      {CURLE_PEER_FAILED_VERIFICATION, 0, false}, {CURLE_TOO_MANY_REDIRECTS, 0, false},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, false},  {CURLE_WRITE_ERROR, 0, false},
      {CURLE_OK, 408, true},                   {CURLE_OK, 429, true},
      {CURLE_OK, 500, true},                   {CURLE_OK, 503, true},
      {CURLE_OK, 504, true},                   {CURLE_OK, 511, true},
      {CURLE_OK, 404, false},                  {CURLE_OK, 403, false},
      {CURLE_OK, 416, false},                  {CURLE_OK, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_transient_transfer_error({.curl_result = c.result, .status = c.status}), c.transient)
        << curl_easy_strerror(c.result) << " " << c.status;
  }
}

// The phrase is looked up by the number, and a code without one, such as 599, still gets a
// readable text.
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
  // The words the launcher once searched failure texts for, all in one address.
  const char* wordy = "https://cdn.test/connection/timed out/timeout/reset/refused/network/broken pipe/eof/body error/a";
  // The address appears in the message but must not sway the kind: with status 403 and "/404/" in
  // the path the result is Failed, not NotFound.
  const Case cases[] = {
      {404, "https://cdn.test/a", ErrorKind::NotFound},
      {503, "https://cdn.test/a", ErrorKind::Transient},
      {504, "https://cdn.test/a", ErrorKind::Transient},
      {404, "https://cdn.test/404/a", ErrorKind::NotFound},
      {403, "https://cdn.test/404/a", ErrorKind::Failed},  // a 404 in the address is no answer of 404
      {404, wordy, ErrorKind::NotFound},
      {416, wordy, ErrorKind::Failed},
  };
  for (const auto& c : cases) {
    const Error error = http_status_error(c.status, c.url);
    EXPECT_EQ(error.message, http_status_text(c.status, c.url));
    EXPECT_EQ(error.kind, c.kind) << error.message;
    EXPECT_EQ(error.place, c.url);
  }
  // A body that breaks off counts as transient, although the server had already begun to answer.
  EXPECT_EQ(cut_off_body_error("https://cdn.test/a").kind, ErrorKind::Transient);
  EXPECT_EQ(cut_off_body_error("https://cdn.test/a").message, "request or response body error for url (https://cdn.test/a)");
  EXPECT_EQ(cut_off_body_error("https://cdn.test/a").place, "https://cdn.test/a");
  // Message and address are full of words about broken connections, yet the local write error in
  // the outcome decides: Failed, so no new attempt.
  EXPECT_EQ(transfer_error(std::string("error sending request for url (") + wordy + ")", wordy, {.curl_result = CURLE_WRITE_ERROR}).kind,
            ErrorKind::Failed);
}

// HTTPS everywhere; plain HTTP only on this computer's loopback address and never after HTTPS.
TEST(TransportRule, HttpsOrPlainHttpOnLoopbackOnly) {
  // after_https tells whether the transfer has already used HTTPS, as it has when a redirect leads
  // on from such an address.
  struct Case {
    const char* url;
    bool after_https;
    bool allowed;
  };
  // Scheme and host are compared in any letter case, and all of 127.x.x.x is loopback. The host
  // has to be an address as a whole: "127.0.0.1.evil.example" only begins like one and is an
  // ordinary name that may lead anywhere. An address without a scheme is refused, not completed.
  const Case cases[] = {
      {"https://cdn.example/wow-updates/version.json", false, true},
      {"HTTPS://cdn.example/a", false, true},
      {"https://other.example/a", true, true},
      {"http://cdn.example/wow-updates/version.json", false, false},
      {"http://127.0.0.1:8080/a", false, true},
      {"http://127.255.3.4/a", false, true},
      {"http://localhost:1430/a", false, true},
      {"http://LocalHost/a", false, true},
      {"http://[::1]:8080/a", false, true},
      {"http://127.0.0.1:8080/a", true, false},  // no step down from HTTPS, not even to loopback
      {"http://127.0.0.1.evil.example/a", false, false},
      {"http://128.0.0.1/a", false, false},
      {"http://[::2]/a", false, false},
      {"http://10.0.0.1/a", false, false},
      {"file:///etc/passwd", false, false},
      {"gopher://cdn.example/a", false, false},
      {"ftp://cdn.example/a", false, false},
      {"cdn.example/a", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge_transport(c.url, c.after_https) == TransportVerdict::Allowed, c.allowed) << c.url << " " << c.after_https;
  }
  // This only works out where a redirect leads: from /a/b, "../c" climbs out of /a/ to /c.
  EXPECT_EQ(redirect_target("https://cdn.example/a/b", "../c"), "https://cdn.example/c");
  // The step down to plain HTTP is returned as it stands, so the target still has to go through
  // judge_transport before it is followed.
  EXPECT_EQ(redirect_target("https://cdn.example/a", "http://cdn.example/a"), "http://cdn.example/a");
}

}  // namespace
}  // namespace frostmarch
