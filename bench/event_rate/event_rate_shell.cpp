// The web shell with one extra command, bench_emit_events, that starts a worker sending
// "client-download-progress" events at a fixed rate. The worker times every send, so the figure
// shows whether delivery to the page ever holds the worker up.
//
//   event_rate_shell        prints the page address, then serves until killed
#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "app/dispatcher.hpp"
#include "platform/posix_platform.hpp"
#include "shell/web/web_shell.hpp"

namespace {

using namespace frostmarch;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

const char* kEventName = "client-download-progress";

std::int64_t unix_millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void send_at_rate(std::shared_ptr<EventSink> events, std::uint64_t rate, std::uint64_t count) {
  constexpr std::uint64_t kChunk = 65536;
  const auto start = Clock::now();
  Clock::duration slowest{};
  Clock::duration total{};
  for (std::uint64_t i = 0; i < count; ++i) {
    std::this_thread::sleep_until(start + std::chrono::nanoseconds(i * 1'000'000'000ull / rate));
    const auto before = Clock::now();
    (void)emit_event(*events, kEventName,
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

int main(int argc, char** argv) {
  if (argc > 1) kEventName = argv[1];  // another name bypasses the page's own progress display
  auto table = launcher_commands();
  table.push_back({"bench_emit_events", {"rate", "count"}, [](const CommandContext& context, const CommandArgs& args) -> Result<json> {
                     const std::uint64_t rate = std::stoull(args.at("rate"));
                     const std::uint64_t count = std::stoull(args.at("count"));
                     std::thread(send_at_rate, context.events, std::max<std::uint64_t>(rate, 1), count).detach();
                     return json(nullptr);
                   }});
  PosixPlatform platform;
  WebShell shell(Dispatcher(std::move(table)), platform, std::make_shared<AppState>(), launcher_page_files());
  auto address = shell.bind(0);
  if (!address) {
    std::cerr << address.error() << std::endl;
    return 1;
  }
  std::cout << *address << std::endl;
  const auto served = shell.run();
  return served ? *served : 1;
}
