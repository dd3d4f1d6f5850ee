#pragma once
// An in-process HTTP server on a free loopback port for faults a real CDN cannot be made to
// produce on demand: resets part-way, stalls, any status, no Content-Length, Range ignored.
// Every 2xx answer carries an ETag of the object and honours If-Range unless told otherwise. Every request is recorded
// with its Range and If-Range headers.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace frostmarch::testing {

// How the server answers one request.
struct FaultResponse {
  int status = 200;                       // a 2xx status serves the object, any other a short text
  bool honour_range = true;               // false: a Range header is ignored and 200 sends everything
  // A 206 from this offset to the end, whatever the Range header asked (only when one was sent).
  std::optional<std::size_t> range_from;
  bool ignore_if_range = false;           // true: the range is served even for another version (as some stores do)
  bool content_length = true;             // false: chunked, no Content-Length
  std::optional<std::size_t> reset_after;  // close the connection after this many body bytes
  std::optional<std::size_t> stall_after;  // after this many body bytes, send nothing for stall_for
  std::chrono::milliseconds stall_for{0};
};

struct RecordedRequest {
  std::string path;
  std::optional<std::string> range;  // the Range header as sent
  std::optional<std::string> if_range;  // the If-Range header as sent
  int client_port = 0;                  // tells the client's connections apart
};

class FaultServer {
 public:
  FaultServer();
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  // "http://127.0.0.1:PORT"
  std::string base_url() const;

  // The object served at this path (e.g. "/wow-updates/client.zip").
  void put(const std::string& path, std::string bytes);
  // The n-th request gets the n-th response; the last one repeats. Default: plain 200s.
  void script(std::vector<FaultResponse> responses);
  std::vector<RecordedRequest> requests() const;

 private:
  FaultResponse next_response();

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::map<std::string, std::shared_ptr<const std::string>> objects_;
  std::vector<FaultResponse> script_;
  std::size_t served_ = 0;
  std::vector<RecordedRequest> requests_;
};

}  // namespace frostmarch::testing
