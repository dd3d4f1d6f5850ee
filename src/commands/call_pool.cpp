/*
 * Runs quick calls on the submitting thread and queues the rest for the workers, which take them
 * in order of arrival. Both ways end in run_bridge_call and hand its reply to the call's own
 * handler, outside the lock.
 */
#include "commands/call_pool.hpp"

#include <nlohmann/json.hpp>

#include "core/stop_scope.hpp"

namespace frostmarch {

CallPool::CallPool(const Dispatcher& dispatcher, CommandContext context, std::size_t threads)
    : dispatcher_(dispatcher), context_(std::move(context)) {
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this](std::stop_token stop) { work(stop); });
}

CallPool::~CallPool() {
  {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  // Every worker is asked to stop before the first is joined, so their waits overlap instead of
  // adding up.
  for (auto& worker : workers_) worker.request_stop();
  queued_.notify_all();
  workers_.clear();
}

bool CallPool::is_quick(std::string_view name) const {
  const CommandSpec* command = dispatcher_.find(name);
  return command != nullptr && command->speed == Speed::Quick;
}

void CallPool::submit(std::string call_text, ReplyHandler on_reply) {
  // Parses without throwing. Text that fails here is queued like a slow call, and run_bridge_call
  // answers it with the error.
  const auto call = nlohmann::json::parse(call_text, nullptr, false);
  if (call.is_object() && call.contains("cmd") && call["cmd"].is_string() &&
      is_quick(call["cmd"].get_ref<const std::string&>())) {
    on_reply(run_bridge_call(dispatcher_, context_, call_text));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    calls_.push_back({std::move(call_text), std::move(on_reply)});
  }
  queued_.notify_one();
}

void CallPool::work(std::stop_token stop) {
  // A call waiting for a silent server when the pool goes away gives up at once.
  const StopScope scope([&stop] { return stop.stop_requested(); });
  while (true) {
    Call call;
    {
      std::unique_lock lock(mutex_);
      // The wait also returns true when a stop is requested while calls are queued; the second
      // test keeps a stopping worker from starting one.
      if (!queued_.wait(lock, stop, [this] { return !calls_.empty(); }) || stop.stop_requested()) return;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call.on_reply(run_bridge_call(dispatcher_, context_, call.text));
  }
}

}  // namespace frostmarch
