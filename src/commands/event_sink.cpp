/*
 * Checks an event's name before handing the event to a sink, and shapes a finished job's outcome
 * into the array sent as its final event's payload.
 */
#include "commands/event_sink.hpp"

#include <algorithm>

#include "commands/names.hpp"

namespace frostmarch {

namespace {

bool is_event_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
         c == ':' || c == '_';
}

}  // namespace

Status emit_event(EventSink& sink, std::string_view name, const nlohmann::json& payload) {
  // Emptiness is tested apart because all_of holds for an empty range.
  if (name.empty() || !std::all_of(name.begin(), name.end(), is_event_name_char)) {
    return make_error("only alphanumeric, '-', '/', ':', '_' permitted for event names");
  }
  if (!sink.deliver(name, payload)) return make_error("the event channel is closed");
  return {};
}

nlohmann::json done_payload(const Result<nlohmann::json>& outcome) {
  if (outcome) return nlohmann::json::array({true, *outcome});
  const Error& failure = outcome.failure();
  auto payload = nlohmann::json::array({false, failure.message, names::error_kind_name(failure.kind)});
  // The place is optional, so it goes last and the first three elements keep their positions
  // without it.
  if (!failure.place.empty()) payload.push_back(failure.place);
  return payload;
}

nlohmann::json done_payload(const Status& outcome) {
  if (outcome) return nlohmann::json::array({true, nullptr});
  // A failed status goes through the other overload, so both give failures one layout.
  return done_payload(Result<nlohmann::json>(outcome.failure()));
}

}  // namespace frostmarch
