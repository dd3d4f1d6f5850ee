/*
 * Registers a page call that replays a download's progress events at a chosen rate, so the cost of
 * sending them can be measured. The command parses its arguments and returns at once, while a
 * detached worker sends the events, times each send, and finally emits the completion event and
 * prints its figures to stderr.
 */
#include "event_source.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "commands/event_sink.hpp"

namespace frostmarch::bench {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The steady clock has no epoch that means anything elsewhere, so the timestamp put in events
// comes from the system clock.
std::int64_t unix_millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void send_at_rate(std::shared_ptr<EventSink> events, std::string event_name, std::uint64_t rate, std::uint64_t count) {
  constexpr std::uint64_t kChunk = 65536;
  const auto start = Clock::now();
  Clock::duration slowest{};
  Clock::duration total{};
  for (std::uint64_t i = 0; i < count; ++i) {
    // Each deadline is counted from the start, not from the previous send, so delays do not add
    // up: at rate 1000, event 500 is due at 500 ms. After a slow send, overdue events go out
    // without sleeping.
    std::this_thread::sleep_until(start + std::chrono::nanoseconds(i * 1'000'000'000ull / rate));
    const auto before = Clock::now();
    (void)emit_event(*events, event_name,
                     json{{"bytesDownloaded", (i + 1) * kChunk}, {"totalBytes", count * kChunk}, {"sentAtMs", unix_millis()}});
    const auto spent = Clock::now() - before;
    slowest = std::max(slowest, spent);
    total += spent;
  }
  const auto elapsed = Clock::now() - start;
  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  using std::chrono::nanoseconds;
  (void)emit_event(*events, "download-full-client-done", json::array({true, nullptr}));
  std::cerr << json{{"events", count},
                    {"workerSeconds", duration_cast<microseconds>(elapsed).count() / 1e6},
                    {"slowestSendMicros", duration_cast<microseconds>(slowest).count()},
                    {"meanSendNanos", duration_cast<nanoseconds>(total).count() / std::max<std::uint64_t>(count, 1)}}
                   .dump()
            << std::endl;
}

}  // namespace

CommandSpec emit_events_command(std::string event_name) {
  return {"bench_emit_events", {"rate", "count"},
          [event_name = std::move(event_name)](const CommandContext& context, const CommandArgs& args) -> Result<json> {
            const std::uint64_t rate = std::stoull(args.at("rate"));
            const std::uint64_t count = std::stoull(args.at("count"));
            // A rate of 0 becomes 1 because the worker divides by it. The thread holds its own
            // shared pointer to the sink, which therefore outlives this call.
            std::thread(send_at_rate, context.events, event_name, std::max<std::uint64_t>(rate, 1), count).detach();
            return json(nullptr);
          }};
}

}  // namespace frostmarch::bench
