#include "shell/gtk/ui_event_queue.hpp"

#include <glib.h>

namespace frostmarch {
namespace {

// Bounds one script call; a backlog is handed over in several rounds of the main loop so input
// and painting keep their turn.
constexpr std::size_t kMaxRecordsPerDelivery = 4096;
// Events are handed to the page at most this often: a fast worker's events then arrive as a few
// script calls a frame instead of thousands of small ones. The worker never waits for this.
constexpr guint kCoalescingMillis = 8;

}  // namespace

std::shared_ptr<UiEventQueue> UiEventQueue::create(PageDelivery to_page) {
  return std::shared_ptr<UiEventQueue>(new UiEventQueue(std::move(to_page)));
}

bool UiEventQueue::deliver(std::string_view name, const nlohmann::json& payload) {
  std::string record;
  try {
    record = nlohmann::json{{"event", name}, {"payload", payload}}.dump();
  } catch (const nlohmann::json::exception&) {
    return false;  // e.g. a string that is not UTF-8
  }
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    records_.push_back(std::move(record));
    schedule = !flush_scheduled_;
    flush_scheduled_ = true;
  }
  if (schedule) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kCoalescingMillis,
        [](gpointer self) -> gboolean {
          return (*static_cast<std::shared_ptr<UiEventQueue>*>(self))->flush() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        new std::shared_ptr<UiEventQueue>(shared_from_this()),
        [](gpointer self) { delete static_cast<std::shared_ptr<UiEventQueue>*>(self); });
  }
  return true;
}

bool UiEventQueue::flush() {
  std::string batch = "[";
  bool more = false;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t n = 0; n < kMaxRecordsPerDelivery && !records_.empty(); ++n) {
      if (n > 0) batch += ',';
      batch += records_.front();
      records_.pop_front();
    }
    more = !records_.empty() && !closed_;
    flush_scheduled_ = more;
  }
  batch += ']';
  if (batch.size() > 2) to_page_(batch);
  return more;
}

void UiEventQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  records_.clear();
}

}  // namespace frostmarch
