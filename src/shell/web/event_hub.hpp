#pragma once
// The web shell's event channel: every event is queued for each connected event stream under a
// short lock and written out by that stream's own thread, so a worker never waits for a browser.
// Each stream holds a server thread, so only a few are kept open: a new stream replaces the
// oldest one, which is what a reloaded page needs.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/event_sink.hpp"

namespace frostmarch {

class EventHub : public EventSink {
 public:
  struct Stream;

  explicit EventHub(std::size_t max_streams) : max_streams_(max_streams) {}

  // Serialises {event, payload} and queues it for every open stream; false once the hub is closed
  // or when the payload cannot be serialised.
  bool deliver(std::string_view name, const nlohmann::json& payload) override;

  // Opens a stream; when `max_streams` are open already, the oldest one ends.
  std::shared_ptr<Stream> open_stream();
  void close_stream(const std::shared_ptr<Stream>& stream);
  // Waits up to `timeout` for queued records and takes all of them (in order); nullopt when the hub
  // has been closed or the stream has been replaced by a newer one.
  std::optional<std::vector<std::string>> take(Stream& stream, std::chrono::milliseconds timeout);
  // Ends every stream and refuses further events.
  void close();
  // How many streams are open now.
  std::size_t open_streams();

 private:
  const std::size_t max_streams_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::list<std::shared_ptr<Stream>> streams_;
  bool closed_ = false;
};

struct EventHub::Stream {
  std::deque<std::string> records;
  bool replaced = false;
};

}  // namespace frostmarch
