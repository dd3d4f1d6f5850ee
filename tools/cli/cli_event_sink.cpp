#include "cli_event_sink.hpp"

#include <algorithm>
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
    printed_names_.emplace_back(name);
    printed_payloads_.push_back(payload);
  }
  printed_.notify_all();
  return true;
}

void CliEventSink::start_printing() {
  {
    std::lock_guard lock(mutex_);
    for (auto& line : held_) {
      print_json_line(line);
      printed_names_.push_back(line["event"].get<std::string>());
      printed_payloads_.push_back(line["payload"]);
    }
    held_.clear();
    printing_ = true;
  }
  printed_.notify_all();
}

nlohmann::json CliEventSink::wait_for(const std::string& final_event) {
  std::unique_lock lock(mutex_);
  std::size_t index = 0;
  printed_.wait(lock, [&] {
    auto it = std::find(printed_names_.begin(), printed_names_.end(), final_event);
    index = static_cast<std::size_t>(it - printed_names_.begin());
    return it != printed_names_.end();
  });
  return printed_payloads_[index];
}

}  // namespace frostmarch::cli
