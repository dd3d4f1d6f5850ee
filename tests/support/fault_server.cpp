/*
 * Runs an HTTP server whose one GET handler records the request, looks up the object, takes the
 * next scripted plan and then sends an error text, a 416 or a slice of the object. The slice goes
 * out through a provider that can stall or drop the connection part-way. Handlers run on the
 * server's threads while the test calls put, script and requests, so one mutex guards the state
 * they share.
 */
#include "support/fault_server.hpp"

#include <algorithm>

#include <httplib.h>

namespace frostmarch::testing {
namespace {

// The bytes a Range header asks for: "bytes=N-" (to the end) or "bytes=N-M"; nullopt for other forms.
struct AskedRange {
  std::size_t first = 0;
  std::optional<std::size_t> last;
};
std::optional<AskedRange> asked_range(const std::string& header) {
  const std::string prefix = "bytes=";
  const auto dash = header.find('-');
  // A dash right after the prefix is the suffix form: in "bytes=-500" it sits at 6, the prefix's
  // length, so nullopt comes back and the handler answers 416.
  if (header.rfind(prefix, 0) != 0 || dash == std::string::npos || dash == prefix.size()) return std::nullopt;
  try {
    AskedRange range{static_cast<std::size_t>(std::stoull(header.substr(prefix.size(), dash - prefix.size()))), {}};
    // In "bytes=100-" the dash is the last character, so last stays empty and the range runs to
    // the end of the object.
    if (dash + 1 < header.size()) range.last = static_cast<std::size_t>(std::stoull(header.substr(dash + 1)));
    return range;
  } catch (...) {
    // std::stoull throws on text that is not a number and on a value too large for it.
    return std::nullopt;
  }
}

// A strong validator of the object's content, as a CDN would send it.
std::string etag_of(const std::string& object) {
  // Derived from the bytes alone, so putting the same content again keeps the validator and
  // If-Range still matches.
  return "\"" + std::to_string(object.size()) + "-" + std::to_string(std::hash<std::string>{}(object)) + "\"";
}

}  // namespace

FaultServer::FaultServer() : server_(std::make_unique<httplib::Server>()) {
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::optional<std::string> range;
    if (request.has_header("Range")) range = request.get_header_value("Range");
    std::shared_ptr<const std::string> object;
    {
      std::lock_guard lock(mutex_);
      std::optional<std::string> if_range;
      if (request.has_header("If-Range")) if_range = request.get_header_value("If-Range");
      requests_.push_back({request.path, range, if_range, request.remote_port});
      if (auto it = objects_.find(request.path); it != objects_.end()) object = it->second;
    }
    // next_response takes the same non-recursive mutex, so it has to be called after the block
    // above has released it. A request for an unknown path uses up a scripted response too.
    const FaultResponse plan = next_response();
    // The server decides about ranges itself, never the library.
    const_cast<httplib::Request&>(request).ranges.clear();

    // An unknown path gets 404 whatever status the plan names.
    if (plan.status < 200 || plan.status > 299 || !object) {
      response.status = object ? plan.status : 404;
      response.set_content("fault server: status " + std::to_string(response.status), "text/plain");
      return;
    }
    std::size_t offset = 0;
    std::size_t end = object->size();  // exclusive
    response.status = plan.status;
    response.set_header("ETag", etag_of(*object));
    // If-Range naming another version of the object: the whole object, as HTTP asks.
    const bool same_version = plan.ignore_if_range || !request.has_header("If-Range") ||
                              request.get_header_value("If-Range") == etag_of(*object);
    if (range && plan.honour_range && same_version) {
      auto asked = asked_range(*range);
      if (plan.range_from) asked = AskedRange{*plan.range_from, {}};
      if (!asked || asked->first >= object->size() || (asked->last && *asked->last < asked->first)) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(object->size()));
        response.set_content("", "text/plain");
        return;
      }
      offset = asked->first;
      // The header's last byte is inclusive and end is not. For a 10-byte object, "bytes=2-5"
      // gives offset 2, end 6 and "bytes 2-5/10", while "bytes=2-99" is cut to end 10.
      if (asked->last) end = std::min(end, *asked->last + 1);
      response.status = 206;
      response.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" + std::to_string(end - 1) + "/" +
                                               std::to_string(object->size()));
    }
    const std::size_t length = end - offset;
    // Shared because the provider is copied into the response and called once per chunk: the flag
    // must outlive each call for the answer to stall just once.
    auto stalled = std::make_shared<bool>(false);
    auto provider = [this, object, offset, length, plan, stalled](std::size_t sent, httplib::DataSink& sink) {
      if (sent >= length) {
        sink.done();
        return true;
      }
      if (plan.stall_after && sent >= *plan.stall_after && !*stalled) {
        *stalled = true;
        std::unique_lock lock(mutex_);
        // Waiting on the condition releases the mutex, so other requests go on during a stall, and
        // the destructor can cut it short. Sending resumes afterwards.
        stopping_.wait_for(lock, plan.stall_for, [this] { return stopped_; });
      }
      std::size_t limit = length;
      if (plan.reset_after) limit = std::min(limit, *plan.reset_after);
      // Ends a chunk exactly at the stall point. With stall_after 20000 the chunks offered are
      // 16384 and 3616 bytes, then the stall comes, and after it this limit no longer applies.
      if (plan.stall_after && sent < *plan.stall_after) limit = std::min(limit, *plan.stall_after);
      if (sent >= limit) return false;  // drops the connection
      const std::size_t chunk = std::min<std::size_t>(limit - sent, 16 * 1024);
      return sink.write(object->data() + offset + sent, chunk);
    };
    if (plan.content_length) {
      response.set_content_provider(length, "application/octet-stream",
                                    [provider](std::size_t sent, std::size_t, httplib::DataSink& sink) {
                                      return provider(sent, sink);
                                    });
    } else {
      response.set_chunked_content_provider("application/octet-stream", provider);
    }
  });
  // Binding before the thread starts means the port is known by the time the constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

FaultServer::~FaultServer() {
  {
    // Set under the mutex so that a provider about to wait cannot miss the wake-up. Without it,
    // join could last as long as the longest stall.
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
  server_->stop();
  thread_.join();
}

std::string FaultServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FaultServer::put(const std::string& path, std::string bytes) {
  std::lock_guard lock(mutex_);
  // Replaces the pointer, not the string, so an answer still streaming keeps the bytes it began
  // with.
  objects_[path] = std::make_shared<const std::string>(std::move(bytes));
}

void FaultServer::script(std::vector<FaultResponse> responses) {
  std::lock_guard lock(mutex_);
  script_ = std::move(responses);
  served_ = 0;
}

std::vector<RecordedRequest> FaultServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

FaultResponse FaultServer::next_response() {
  std::lock_guard lock(mutex_);
  if (script_.empty()) return {};
  // With three responses the fifth request has served_ 4 and gets index 2, the last one.
  const std::size_t index = std::min(served_, script_.size() - 1);
  ++served_;
  return script_[index];
}

}  // namespace frostmarch::testing
