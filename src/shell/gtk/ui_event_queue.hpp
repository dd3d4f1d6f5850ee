#pragma once
// Events from any thread to the page: a worker only appends to a queue under a short lock; the GTK
// main loop takes what has queued up (a few milliseconds' worth) and hands it to the page in one
// script call, in sending order.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "commands/event_sink.hpp"

namespace frostmarch {

class UiEventQueue : public EventSink, public std::enable_shared_from_this<UiEventQueue> {
 public:
  // Receives a JSON array of {event, payload} records, on the UI thread.
  using PageDelivery = std::function<void(const std::string& records)>;

  static std::shared_ptr<UiEventQueue> create(PageDelivery to_page);

  bool deliver(std::string_view name, const nlohmann::json& payload) override;
  // The window is gone: later events are refused.
  void close();

 private:
  explicit UiEventQueue(PageDelivery to_page) : to_page_(std::move(to_page)) {}
  // On the UI thread; true while records remain for another round.
  bool flush();

  PageDelivery to_page_;
  std::mutex mutex_;
  std::deque<std::string> records_;
  bool flush_scheduled_ = false;
  bool closed_ = false;
};

}  // namespace frostmarch
