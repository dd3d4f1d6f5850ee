// libcurl behind the launcher's HTTP seam. One easy handle runs inside its own multi handle so
// that the body can be pulled read by read: the write callback fills the caller's buffer and
// pauses the transfer when it is full, so curl never buffers more than one network chunk for us.
// While it waits for the server it looks for a stop request of its thread several times a second,
// so a server that never answers holds a stopping launcher for no longer than that.
#include "net/http_client.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <curl/curl.h>

#include "core/stop_scope.hpp"
#include "net/transfer_error.hpp"
#include "net/transport_rule.hpp"

namespace frostmarch {
namespace {

constexpr long kDocumentTimeoutSeconds = 30;
constexpr long kDownloadStallSeconds = 60;
// The longest wait for network activity before the stop request is looked at again.
constexpr int kPollMilliseconds = 100;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Error failure_for_url(std::string_view what, std::string_view url, CURLcode outcome) {
  std::string text(what);
  text += " for url (";
  text += url;
  text += ')';
  return transfer_error(std::move(text), url, TransferOutcome{.curl_result = outcome});
}

// The thread was asked to stop while the transfer waited: the work it was part of ends like a
// pause, keeping what it has.
Error stopped_for_url(std::string_view url) {
  return at_place(make_error("stopped before the server answered for url (" + std::string(url) + ")", ErrorKind::Paused),
                  std::string(url));
}

// The peer's certificate (or its chain, name or pinned key) was not accepted.
bool is_certificate_refusal(CURLcode outcome) {
  switch (outcome) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ISSUER_ERROR:
      return true;
    default:
      return false;
  }
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

// The open connections of one client, kept by a curl share handle.
struct HttpClient::Connections {
  CURLSH* share = nullptr;
  Connections() : share(curl_share_init()) {
    if (share) curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  }
  ~Connections() {
    if (share) curl_share_cleanup(share);
  }
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;
};

struct HttpResponse::Transfer {
  // Destroyed after the handles below are cleaned up: they return their connection to it.
  std::shared_ptr<HttpClient::Connections> connections;
  std::string url;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* request_headers = nullptr;
  std::vector<std::pair<std::string, std::string>> headers;  // of the latest response head, names lower-cased

  // The caller's buffer during a read.
  char* target = nullptr;
  std::size_t target_capacity = 0;
  std::size_t filled = 0;
  // Bytes of a network chunk larger than the whole read buffer, handed out by the next reads.
  std::vector<char> overflow;
  std::size_t overflow_pos = 0;

  bool paused = false;
  bool head_complete = false;
  bool location_seen = false;
  bool finished = false;
  bool stopped = false;  // given up on a stop request of the thread
  std::string answered_url;     // the address of the request whose answer comes now (curl's own moves on early)
  bool over_https = false;      // some request on the way went over HTTPS
  std::string refused_redirect;  // a redirect target that is not HTTPS, which ended the transfer
  CURLcode outcome = CURLE_OK;

  ~Transfer() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    if (request_headers) curl_slist_free_all(request_headers);
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self_ptr) {
    auto& self = *static_cast<Transfer*>(self_ptr);
    const std::size_t length = size * count;
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
      self.location_seen = false;
      self.headers.clear();
    } else if (line == "\r\n" || line == "\n") {
      long status = 0;
      curl_easy_getinfo(self.easy, CURLINFO_RESPONSE_CODE, &status);
      const bool interim = status / 100 == 1;
      const bool followed_redirect = status / 100 == 3 && self.location_seen;
      if (followed_redirect) self.judge_redirect();
      if (!interim && !followed_redirect) self.head_complete = true;
    } else {
      self.keep_header(line);
    }
    return length;
  }

  // Whether curl may follow the redirect whose head has just ended: only to HTTPS, or from plain
  // HTTP on loopback to loopback. A refused one is stopped by on_prerequest.
  void judge_redirect() {
    if (starts_with_ignoring_case(answered_url, "https:")) over_https = true;
    std::string location;
    for (const auto& [name, value] : headers) {
      if (name == "location") location = value;
    }
    std::string target = redirect_target(answered_url, location);
    if (judge_transport(target, over_https) != TransportVerdict::Allowed) {
      refused_redirect = target.empty() ? location : target;
    } else {
      answered_url = std::move(target);
    }
  }

  // Runs once the connection for the next request stands and before the request is sent: a refused
  // redirect's target is sent nothing.
  static int on_prerequest(void* self_ptr, char*, char*, int, int) {
    const auto& self = *static_cast<Transfer*>(self_ptr);
    return self.refused_redirect.empty() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
  }

  // A server's header line; a bounded number of them, since the server decides how many come.
  void keep_header(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || headers.size() >= 100) return;
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name == "location") location_seen = true;
    std::string_view value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string_view::npos ? std::string_view{} : value.substr(first, last - first + 1);
    headers.emplace_back(std::move(name), std::string(value));
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self_ptr) {
    auto& self = *static_cast<Transfer*>(self_ptr);
    const std::size_t length = size * count;
    self.head_complete = true;
    if (length == 0) return 0;
    const std::size_t room = self.target_capacity - self.filled;
    if (length <= room) {
      std::memcpy(self.target + self.filled, data, length);
      self.filled += length;
      return length;
    }
    if (self.filled > 0 || self.target_capacity == 0) {
      // curl hands the same chunk again after the pause is lifted.
      self.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    std::memcpy(self.target, data, room);
    self.filled = room;
    self.overflow.assign(data + room, data + length);
    self.overflow_pos = 0;
    return length;
  }

  void collect_outcome() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        finished = true;
        outcome = message->data.result;
      }
    }
  }

  // Runs curl until `ready` holds, the transfer ends or the thread is asked to stop.
  template <class Ready>
  void pump(Ready ready) {
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        finished = true;
        outcome = CURLE_FAILED_INIT;
      }
      collect_outcome();
      if (ready() || finished) return;
      if (this_thread_stop_requested()) {
        finished = true;
        stopped = true;
        outcome = CURLE_ABORTED_BY_CALLBACK;
        return;
      }
      curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
  }
};

HttpResponse::HttpResponse(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::~HttpResponse() = default;

long HttpResponse::status() const {
  long status = 0;
  curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::optional<std::uint64_t> HttpResponse::content_length() const {
  curl_off_t length = -1;
  curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length < 0) return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : transfer_->headers) {
    if (key.size() == name.size() && starts_with_ignoring_case(name, key)) return value;
  }
  return std::nullopt;
}

Result<std::size_t> HttpResponse::read(std::span<char> buffer) {
  Transfer& t = *transfer_;
  if (buffer.empty()) return std::size_t{0};
  if (t.overflow_pos < t.overflow.size()) {
    const std::size_t n = std::min(buffer.size(), t.overflow.size() - t.overflow_pos);
    std::memcpy(buffer.data(), t.overflow.data() + t.overflow_pos, n);
    t.overflow_pos += n;
    return n;
  }
  t.target = buffer.data();
  t.target_capacity = buffer.size();
  t.filled = 0;
  if (t.paused) {
    t.paused = false;
    // May deliver the held chunk into the buffer right away.
    curl_easy_pause(t.easy, CURLPAUSE_CONT);
  }
  std::size_t seen = t.filled;
  bool grew = false;
  t.pump([&] {
    grew = t.filled > seen;
    seen = t.filled;
    // Hand out what has arrived rather than wait for a full buffer.
    return t.filled == t.target_capacity || t.paused || (t.filled > 0 && !grew);
  });
  const std::size_t n = t.filled;
  t.target = nullptr;
  t.target_capacity = 0;
  if (n > 0) return n;
  if (t.stopped) return stopped_for_url(t.url);
  if (t.finished && t.outcome != CURLE_OK) {
    return failure_for_url("request or response body error", t.url, t.outcome);
  }
  return std::size_t{0};
}

Result<std::string> HttpResponse::read_text(std::size_t max_bytes) {
  std::string text;
  std::vector<char> buffer(64 * 1024);
  while (text.size() < max_bytes) {
    auto n = read(std::span(buffer.data(), std::min(buffer.size(), max_bytes - text.size())));
    if (!n) return std::move(n).take_error();
    if (*n == 0) break;
    text.append(buffer.data(), *n);
  }
  return text;
}

HttpClient::HttpClient(HttpTimeouts timeouts) : timeouts_(timeouts) {
  init_curl_once();
  connections_ = std::make_shared<Connections>();
}

Result<std::unique_ptr<HttpResponse>> HttpClient::get(const std::string& url, const HttpRange& request) const {
  auto transfer = std::make_unique<HttpResponse::Transfer>();
  HttpResponse::Transfer& t = *transfer;
  t.connections = connections_;
  t.url = url;
  t.answered_url = url;
  t.easy = curl_easy_init();
  t.multi = curl_multi_init();
  if (judge_transport(url, false) != TransportVerdict::Allowed) {
    return at_place(make_error(not_https_address_text(url), ErrorKind::Insecure), url);
  }
  if (!t.easy || !t.multi) return failure_for_url("builder error", url, CURLE_FAILED_INIT);

  CURL* easy = t.easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (connections_->share) curl_easy_setopt(easy, CURLOPT_SHARE, connections_->share);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* ca_file = std::getenv("SSL_CERT_FILE"); ca_file && *ca_file) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file);
  }
  // Network chunks as large as the launcher's reads.
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024);
  if (timeouts_ == HttpTimeouts::Document) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, kDocumentTimeoutSeconds);
  } else {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kDownloadStallSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kDownloadStallSeconds);
  }
  // No headers of the launcher's own: drop curl's "Accept: */*".
  t.request_headers = curl_slist_append(nullptr, "Accept:");
  std::string range;
  if (request.start || request.suffix) {
    range = request.start ? std::to_string(*request.start) + "-" + (request.end ? std::to_string(*request.end) : "")
                          : "-" + std::to_string(*request.suffix);
    curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    if (request.if_range && request.if_range->find_first_of("\r\n") == std::string::npos) {
      t.request_headers = curl_slist_append(t.request_headers, ("If-Range: " + *request.if_range).c_str());
    }
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.request_headers);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpResponse::Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &HttpResponse::Transfer::on_prerequest);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpResponse::Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  if (curl_multi_add_handle(t.multi, easy) != CURLM_OK) return failure_for_url("builder error", url, CURLE_FAILED_INIT);

  t.pump([&] { return t.head_complete; });
  if (!t.head_complete) {
    if (t.stopped) return stopped_for_url(url);
    if (!t.refused_redirect.empty()) return at_place(make_error(not_https_redirect_text(url, t.refused_redirect), ErrorKind::Insecure), url);
    if (t.outcome == CURLE_TOO_MANY_REDIRECTS) return failure_for_url("error following redirect", url, t.outcome);
    Error failure = failure_for_url("error sending request", url, t.outcome);
    if (is_certificate_refusal(t.outcome)) {
      // Said in the text too: the page tells an untrusted server from one that cannot be reached.
      failure.message += std::string(": the server's certificate was not accepted (") + curl_easy_strerror(t.outcome) + ")";
      failure.kind = ErrorKind::Untrusted;
    }
    return failure;
  }
  return std::unique_ptr<HttpResponse>(new HttpResponse(std::move(transfer)));
}

}  // namespace frostmarch
