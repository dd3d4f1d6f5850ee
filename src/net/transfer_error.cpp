/*
 * Turns the way an HTTP attempt ended into an Error whose kind tells a retry loop whether to go
 * again. Curl's result and the response status are tested separately, and either one is enough for
 * Transient; everything else starts as Failed. The cut-off and status errors are both built
 * through transfer_error, so they follow the same rule.
 */
#include "net/transfer_error.hpp"

#include <curl/curl.h>

#include "net/http_client.hpp"

namespace frostmarch {
namespace {

// curl's results that say the exchange broke off or never got going, not that it was refused.
bool is_transient_curl_result(int result) {
  switch (static_cast<CURLcode>(result)) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:  // the TLS handshake broke off
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_QUIC_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

bool is_transient_status(long status) { return status == 408 || status == 429 || (status >= 500 && status <= 599); }

}  // namespace

bool is_transient_transfer_error(TransferOutcome outcome) {
  // A field left at 0 matches neither test, so a caller fills in just the one it knows.
  return is_transient_curl_result(outcome.curl_result) || is_transient_status(outcome.status);
}

Error transfer_error(std::string text, std::string_view url, TransferOutcome outcome) {
  return at_place(make_error(std::move(text), is_transient_transfer_error(outcome) ? ErrorKind::Transient : ErrorKind::Failed),
                  std::string(url));
}

Error cut_off_body_error(std::string_view url) {
  return transfer_error("request or response body error for url (" + std::string(url) + ")", url,
                        TransferOutcome{.curl_result = CURLE_PARTIAL_FILE});
}

Error http_status_error(long status, std::string_view url) {
  Error error = transfer_error(http_status_text(status, url), url, TransferOutcome{.status = status});
  // 404 is not a transient status, so this replaces Failed and a retry loop still stops at once.
  if (status == 404) error.kind = ErrorKind::NotFound;
  return error;
}

}  // namespace frostmarch
