/*
 * Fans events out to streams that each have a queue of their own but share one mutex and one
 * condition variable. deliver() appends the serialised record to every open stream and wakes the
 * waiters; take() empties one stream's queue.
 */
#include "shell/web/event_hub.hpp"

namespace frostmarch {

bool EventHub::deliver(std::string_view name, const nlohmann::json& payload) {
  std::string record;
  try {
    record = nlohmann::json{{"event", name}, {"payload", payload}}.dump();
  } catch (const nlohmann::json::exception&) {
    return false;  // e.g. a string that is not UTF-8
  }
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    for (const auto& stream : streams_) stream->records.push_back(record);
  }
  // Streams share ready_, so all waiters wake and each checks its own queue again.
  ready_.notify_all();
  return true;
}

std::shared_ptr<EventHub::Stream> EventHub::open_stream() {
  auto stream = std::make_shared<Stream>();
  {
    std::lock_guard lock(mutex_);
    if (streams_.size() >= max_streams_) {
      // The list runs oldest first. The replaced stream's holder still owns a pointer to it, and
      // this flag is how its take() learns that it has ended.
      streams_.front()->replaced = true;
      streams_.pop_front();
    }
    streams_.push_back(stream);
  }
  ready_.notify_all();
  return stream;
}

void EventHub::close_stream(const std::shared_ptr<Stream>& stream) {
  std::lock_guard lock(mutex_);
  streams_.remove(stream);
}

std::optional<std::vector<std::string>> EventHub::take(Stream& stream, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, timeout, [&] { return closed_ || stream.replaced || !stream.records.empty(); });
  // Ending wins over records still queued, which are then not handed out. A plain timeout gives an
  // empty vector instead of nullopt, so the caller can go on waiting.
  if (closed_ || stream.replaced) return std::nullopt;
  std::vector<std::string> taken(std::make_move_iterator(stream.records.begin()),
                                 std::make_move_iterator(stream.records.end()));
  stream.records.clear();
  return taken;
}

void EventHub::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    streams_.clear();
  }
  ready_.notify_all();
}

std::size_t EventHub::open_streams() {
  std::lock_guard lock(mutex_);
  return streams_.size();
}

}  // namespace frostmarch
