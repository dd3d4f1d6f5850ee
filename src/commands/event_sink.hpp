#pragma once
// Carries named events from any thread to the page. Implementations must never block the caller
// on the page's handling of the event, and must deliver one thread's events in order.
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace frostmarch {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Queues the event for delivery; false when it cannot be delivered (e.g. the window is gone).
  virtual bool deliver(std::string_view name, const nlohmann::json& payload) = 0;
};

// Checks the name (letters, digits, '-', '/', ':', '_') and hands the event to the sink.
// Callers ignore the outcome.
Status emit_event(EventSink& sink, std::string_view name, const nlohmann::json& payload);

// The payload of a worker's final event: [true, value] (null for work without one), or
// [false, "text", "kind"] (names::error_kind_name), followed by "place" when the failure names the file,
// folder or address it is about. The page reads the first two elements as the outcome and its text;
// the kind and the place, added after them, tell it what the failure is and where.
nlohmann::json done_payload(const Result<nlohmann::json>& outcome);
nlohmann::json done_payload(const Status& outcome);

}  // namespace frostmarch
