#pragma once
// Prints each event as one JSON line on stdout: {"event": NAME, "payload": PAYLOAD}.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "commands/event_sink.hpp"

namespace frostmarch::cli {

// Prints one JSON value as a line and flushes it; strings that are not UTF-8 are printed with
// replacement characters rather than lost.
void print_json_line(const nlohmann::json& line);

class CliEventSink : public EventSink {
 public:
  bool deliver(std::string_view name, const nlohmann::json& payload) override;

  // Events that arrive before the command's reply has been printed are held back until this call,
  // so the reply is always the first line.
  void start_printing();

  // Blocks until an event with this name has been printed; its payload.
  nlohmann::json wait_for(const std::string& final_event);

 private:
  std::mutex mutex_;
  std::condition_variable printed_;
  bool printing_ = false;
  std::vector<nlohmann::json> held_;
  std::map<std::string, nlohmann::json, std::less<>> first_printed_;  // each name's first printed payload
};

}  // namespace frostmarch::cli
