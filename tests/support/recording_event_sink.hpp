#pragma once
// An EventSink for tests: keeps every event, and lets a test wait for one by name.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/event_sink.hpp"

namespace frostmarch::testing {

struct RecordedEvent {
  std::string name;
  nlohmann::json payload;
};

class RecordingEventSink : public EventSink {
 public:
  bool deliver(std::string_view name, const nlohmann::json& payload) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back({std::string(name), payload});
    }
    arrived_.notify_all();
    return true;
  }

  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::vector<RecordedEvent> events_named(const std::string& name) const {
    std::vector<RecordedEvent> matching;
    for (auto& event : events()) {
      if (event.name == name) matching.push_back(event);
    }
    return matching;
  }

  // The first event of that name, waiting up to `timeout` for it to arrive.
  std::optional<RecordedEvent> wait_for(const std::string& name,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    std::unique_lock lock(mutex_);
    std::optional<RecordedEvent> found;
    arrived_.wait_for(lock, timeout, [&] {
      for (auto& event : events_) {
        if (event.name == name) {
          found = event;
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<RecordedEvent> events_;
};

}  // namespace frostmarch::testing
