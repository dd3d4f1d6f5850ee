#pragma once
// Parts of one CDN object fetched with Range requests: its tail and any span of its bytes, each
// checked to be exactly the bytes asked for, of one and the same version of the object.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/result.hpp"

namespace frostmarch {

class HttpClient;
class HttpResponse;

// What names this version of the object's bytes: the response's ETag, else its Last-Modified. A
// weak ETag (W/"...") promises equal meaning, not equal bytes, so the Last-Modified date stands in.
std::optional<std::string> object_validator(const HttpResponse& response);

// How a 206 answer fits the bytes of an object already received.
enum class RangeFit {
  Fits,          // the bytes asked for, of the same version
  OtherBytes,    // not a 206, or a Content-Range other than the one asked for
  OtherVersion,  // the object changed: its validator is not the one the earlier bytes came with
};

// Whether the answer brings the object's bytes from `first` on (through `last` when given) of the
// version `validator` names (not checked without one).
RangeFit range_fit(const HttpResponse& answer, std::uint64_t first, std::optional<std::uint64_t> last,
                   const std::optional<std::string>& validator);

// "The CDN answered URL without the byte range asked for; ..."
Error range_not_served(const std::string& url);

struct ObjectTail {
  std::uint64_t object_size = 0;
  std::string bytes;                     // the object's last bytes
  std::optional<std::string> validator;  // ETag, else Last-Modified: names this version of the object
};

// The object's last `max_bytes` bytes (the whole object when it is smaller). Transient failures are
// tried again as by download_resumable.
Result<ObjectTail> fetch_object_tail(const std::string& url, std::size_t max_bytes);

// Receives the bytes of a span in order, each block with its offset in the object.
using SpanSink = std::function<Status(std::uint64_t offset, std::span<const char> bytes)>;

struct ObjectSpan {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;                 // exclusive
  std::optional<std::string> validator;  // from fetch_object_tail: the object must still be that version
  std::shared_ptr<std::atomic<bool>> pause_flag;  // optional; "Paused by user" between reads
};

// Fetches the bytes [begin, end) into the sink through the client (over a connection it keeps from
// an earlier request, when it has one). Transient failures are tried again (six attempts, two
// seconds apart), each continuing after the bytes already received. An object that changed since
// the validator was taken, or a server that ignores the range, ends it with an error. Every block
// received draws on download_budget() (core/byte_budget.hpp).
Status fetch_object_span(const HttpClient& client, const std::string& url, const ObjectSpan& span,
                         const SpanSink& sink);

}  // namespace frostmarch
