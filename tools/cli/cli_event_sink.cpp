/*
 * Queues events until printing starts, then prints each one and remembers the first payload per
 * name, which wait_for returns; one mutex guards the queue, the flag and that record.
 */
#include "cli_event_sink.hpp"

#include <cstdio>

namespace frostmarch::cli {

void print_json_line(const nlohmann::json& line) {
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool CliEventSink::deliver(std::string_view name, const nlohmann::json& payload) {
  nlohmann::json line = {{"event", name}, {"payload", payload}};
  {
    std::lock_guard lock(mutex_);
    if (!printing_) {
      held_.push_back(std::move(line));
      return true;
    }
    print_json_line(line);
    first_printed_.try_emplace(std::string(name), payload);
  }
  printed_.notify_all();
  return true;
}

void CliEventSink::start_printing() {
  {
    std::lock_guard lock(mutex_);
    // Held lines are printed under the lock, so an event delivered meanwhile waits and cannot
    // overtake them.
    for (auto& line : held_) {
      print_json_line(line);
      first_printed_.try_emplace(line["event"].get<std::string>(), line["payload"]);
    }
    held_.clear();
    printing_ = true;
  }
  printed_.notify_all();
}

nlohmann::json CliEventSink::wait_for(const std::string& final_event) {
  std::unique_lock lock(mutex_);
  // Returns at once if the event was printed before the wait began.
  printed_.wait(lock, [&] { return first_printed_.contains(final_event); });
  return first_printed_.at(final_event);
}

}  // namespace frostmarch::cli
