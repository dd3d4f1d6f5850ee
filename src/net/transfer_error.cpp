#include "net/transfer_error.hpp"

#include <array>

#include "net/http_client.hpp"

namespace frostmarch {
namespace {

// Lower-cases the text as far as it matters for ASCII words: ASCII letters, and the two
// characters whose full lower-case form contains ASCII (KELVIN SIGN and I WITH DOT ABOVE).
std::string lower_for_matching(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      lower += static_cast<char>(c - 'A' + 'a');
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {  // U+212A -> k
      lower += 'k';
      i += 2;
    } else if (text.substr(i, 2) == "\xC4\xB0") {  // U+0130 -> i + U+0307
      lower += "i\xCC\x87";
      i += 1;
    } else {
      lower += c;
    }
  }
  return lower;
}

}  // namespace

bool is_transient_transfer_error(std::string_view text) {
  static constexpr std::array<std::string_view, 13> kWords = {
      "connection", "timed out", "timeout",    "reset",      "refused",
      "network",    "broken pipe", "eof",      "connection aborted", "body error",
      "request or response body", "error sending request", "sending request for url"};
  const std::string lower = lower_for_matching(text);
  for (std::string_view word : kWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

Error transfer_error(std::string text) {
  const ErrorKind kind = is_transient_transfer_error(text) ? ErrorKind::Transient : ErrorKind::Failed;
  return make_error(std::move(text), kind);
}

Error http_status_error(long status, std::string_view url) {
  Error error = transfer_error(http_status_text(status, url));
  if (status == 404 && error.kind != ErrorKind::Transient) error.kind = ErrorKind::NotFound;
  return error;
}

}  // namespace frostmarch
