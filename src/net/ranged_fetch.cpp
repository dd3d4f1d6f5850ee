/*
 * Asks for parts of an object by byte range and checks each answer before handing out its bytes.
 * Both fetches run their request inside with_transfer_attempts, so one call may send several
 * requests. The validator that comes with the tail is carried in ObjectSpan, and range_fit holds
 * every later answer against it, which keeps two versions from being mixed. A span goes to its
 * sink block by block through one buffer, while a tail is collected in memory.
 */
#include "net/ranged_fetch.hpp"

#include <vector>

#include "core/byte_budget.hpp"
#include "core/stop_scope.hpp"
#include "net/content_range.hpp"
#include "net/http_client.hpp"
#include "net/transfer_error.hpp"

namespace frostmarch {
namespace {

constexpr std::size_t kReadBufferBytes = 65536;

bool is_paused(const ObjectSpan& span) { return span.pause_flag && span.pause_flag->load(std::memory_order_relaxed); }

Error changed_on_cdn(const std::string& url) {
  return at_place(make_error("The CDN's object " + url + " changed while it was being read; start again to read the new one."),
                  url);
}

}  // namespace

Error range_not_served(const std::string& url) {
  return at_place(make_error("The CDN answered " + url + " without the byte range asked for; this needs a CDN that "
                             "serves byte ranges (HTTP Range requests)."),
                  url);
}

std::optional<std::string> object_validator(const HttpResponse& response) {
  if (auto etag = response.header("etag"); etag && !etag->starts_with("W/")) return etag;
  return response.header("last-modified");
}

RangeFit range_fit(const HttpResponse& answer, std::uint64_t first, std::optional<std::uint64_t> last,
                   const std::optional<std::string>& validator) {
  // The version is compared before the status, so a whole new object sent with 200 counts as
  // OtherVersion, not OtherBytes. An answer that names no validator fails here too when one was
  // expected.
  if (validator && object_validator(answer) != validator) return RangeFit::OtherVersion;
  const ContentRange answered = parse_content_range(answer.header("content-range").value_or(""));
  if (answer.status() != 206 || answered.first != first || (last && answered.last != last)) return RangeFit::OtherBytes;
  return RangeFit::Fits;
}

Result<ObjectTail> fetch_object_tail(const std::string& url, std::size_t max_bytes) {
  return with_transfer_attempts([&]() -> Result<ObjectTail> {
    HttpRange range;
    range.suffix = max_bytes;
    auto response = HttpClient(HttpTimeouts::Download).get(url, range);
    if (!response) return std::move(response).take_error();
    HttpResponse& body = **response;
    if (!body.is_success()) return http_status_error(body.status(), url);
    ObjectTail tail;
    tail.validator = object_validator(body);
    std::optional<std::uint64_t> announced;  // the tail's length as the 206 answer states it
    if (body.status() == 206) {
      const ContentRange answered = parse_content_range(body.header("content-range").value_or(""));
      // The range must reach the object's end: with first 900, last 999 and total 1000, 999 + 1
      // equals 1000 and announced becomes 100.
      if (!answered.total || !answered.first || *answered.last + 1 != *answered.total) return range_not_served(url);
      tail.object_size = *answered.total;
      announced = *answered.last - *answered.first + 1;
      if (*announced > max_bytes) return range_not_served(url);
    } else if (body.content_length().value_or(max_bytes + 1) > max_bytes) {
      return range_not_served(url);  // the whole object, larger than the tail asked for
    }
    auto bytes = body.read_text(max_bytes + 1);
    if (!bytes) return std::move(bytes).take_error();
    if (bytes->size() > max_bytes) return range_not_served(url);
    // Without a 206 the body is the whole object, so its length is the object's size.
    if (!announced) tail.object_size = bytes->size();
    if (announced && bytes->size() != *announced) {
      return cut_off_body_error(url);
    }
    tail.bytes = std::move(bytes).value();
    return tail;
  });
}

Status fetch_object_span(const HttpClient& client, const std::string& url, const ObjectSpan& span,
                         const SpanSink& sink) {
  std::vector<char> buffer(kReadBufferBytes);
  // Kept outside the attempts so that a new one resumes: for the span [0, 1000) cut off after 400
  // bytes, the next request asks for 400-999.
  std::uint64_t next = span.begin;
  // A pause ends a read that waits for a silent server at once, not after the stall time-out.
  const StopScope pause_scope([&span] { return is_paused(span); });
  Status fetched = with_transfer_attempts([&]() -> Status {
    // Covers an empty span and a repeat after the last byte came; a request from next to end - 1
    // would then be no valid range.
    if (next == span.end) return {};
    if (is_paused(span)) return paused_by_user();
    HttpRange range;
    range.start = next;
    range.end = span.end - 1;
    auto response = client.get(url, range);
    if (!response) return std::move(response).take_error();
    HttpResponse& body = **response;
    if (!body.is_success()) return http_status_error(body.status(), url);
    switch (range_fit(body, next, span.end - 1, span.validator)) {
      case RangeFit::Fits:
        break;
      case RangeFit::OtherVersion:
        return changed_on_cdn(url);
      case RangeFit::OtherBytes:
        return range_not_served(url);
    }
    for (;;) {
      if (is_paused(span)) return paused_by_user();
      // One byte more than is missing is asked for, so that a body running past the span shows:
      // with 10 bytes left and 11 read, the block is refused before the sink sees it. Once next
      // reaches end, this read finds the body's end.
      auto n = body.read(std::span(buffer.data(), static_cast<std::size_t>(
                                                      std::min<std::uint64_t>(buffer.size(), span.end - next + 1))));
      if (!n) return std::move(n).take_error();
      if (*n == 0) break;
      if (*n > span.end - next) return range_not_served(url);
      // Only bytes the sink accepted move next forward.
      if (auto taken = sink(next, std::span<const char>(buffer.data(), *n)); !taken) return taken;
      next += *n;
      // A pause during the wait is seen at the top of the loop.
      (void)draw_from_budget(download_budget(), *n);
    }
    if (next != span.end) return cut_off_body_error(url);
    return {};
  });
  // A pause can surface as some other failure, so the flag decides what is reported. A span that
  // was completed stays a success even when the flag is set.
  if (!fetched && is_paused(span)) return paused_by_user();
  return fetched;
}

}  // namespace frostmarch
