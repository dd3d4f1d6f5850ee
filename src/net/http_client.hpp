#pragma once
// Blocking HTTP(S) GET on libcurl with the launcher's failure texts. The body is streamed: a
// response hands out at most the caller's buffer per read and never holds the whole body.
//
// A thread asked to stop (core/stop_scope.hpp) gets an ErrorKind::Paused failure from a request or
// read that waits for the server, within a tenth of a second.
//
// TLS peers are always verified against the system's CA store, or against SSL_CERT_FILE when that
// variable is set. Proxies come from the usual environment variables (https_proxy, no_proxy, ...).
// Requests and redirects go only to HTTPS, or over plain HTTP from loopback to loopback
// (net/transport_rule.hpp); anything else fails as ErrorKind::Insecure before a byte is sent to it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch {

// How long an exchange may take.
enum class HttpTimeouts {
  Document,  // 30 s for the whole exchange: small descriptors and news
  Download,  // 60 s for connection set-up and for any stall; the transfer itself may run for hours
};

// "404 Not Found URL": code, the standard reason phrase ("<unknown status code>" when there is
// none), the URL.
std::string http_status_text(long status, std::string_view url);

// What a GET asks for beyond the whole object.
struct HttpRange {
  std::optional<std::uint64_t> start;  // "bytes=START-" (or "bytes=START-END" with end)
  std::optional<std::uint64_t> end;    // the last byte wanted, inclusive; only with start
  // Sent as If-Range: the server answers the range only while the object still carries this ETag
  // or Last-Modified value, and sends the whole object otherwise.
  std::optional<std::string> if_range;
  std::optional<std::uint64_t> suffix;  // "bytes=-SUFFIX": the object's last SUFFIX bytes; without start
};

class HttpResponse {
 public:
  ~HttpResponse();
  HttpResponse(const HttpResponse&) = delete;
  HttpResponse& operator=(const HttpResponse&) = delete;

  long status() const;
  bool is_success() const { return status() >= 200 && status() <= 299; }
  // The declared Content-Length; nullopt when the server sent none.
  std::optional<std::uint64_t> content_length() const;
  // The final response's header of that name (any case), without surrounding blanks.
  std::optional<std::string> header(std::string_view name) const;

  // Reads up to buffer.size() bytes of the body; 0 at its end.
  // Fails with "request or response body error for url (URL)".
  Result<std::size_t> read(std::span<char> buffer);
  // The rest of the body as one string, but no more than max_bytes of it (the caller tells a
  // longer body by asking for one byte more than it accepts).
  Result<std::string> read_text(std::size_t max_bytes);

  struct Transfer;

 private:
  friend class HttpClient;
  explicit HttpResponse(std::unique_ptr<Transfer> transfer);
  std::unique_ptr<Transfer> transfer_;
};

// A client keeps the connections of its finished responses open and sends its next requests over
// them (a response read to its end leaves its connection reusable), so a series of requests to one
// server pays for one TCP and TLS set-up. A client and its responses belong to one thread at a time.
class HttpClient {
 public:
  explicit HttpClient(HttpTimeouts timeouts);

  // Sends a GET and waits for the response head, asking for the range when one is given.
  // Fails with "error sending request for url (URL)" (or "error following redirect for url (URL)").
  // A status outside 200-299 is not a failure here; callers decide.
  Result<std::unique_ptr<HttpResponse>> get(const std::string& url, const HttpRange& range = {}) const;

  struct Connections;

 private:
  HttpTimeouts timeouts_;
  std::shared_ptr<Connections> connections_;  // shared with the responses, which may outlive the client
};

}  // namespace frostmarch
