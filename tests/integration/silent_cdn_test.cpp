// Work that waits for a CDN which accepts connections and never answers ends as soon as it is asked
// to stop: a transfer on a stopped thread, a paused download, and the call pool and the worker
// service as a closing window leaves them. Left alone, each would wait out its time-out (30 s for
// a document, 60 s for a stalled download).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/command_table.hpp"
#include "commands/call_pool.hpp"
#include "commands/dispatcher.hpp"
#include "commands/workers.hpp"
#include "core/stop_scope.hpp"
#include "net/transfer.hpp"
#include "support/fake_platform.hpp"
#include "support/fault_server.hpp"
#include "support/recording_event_sink.hpp"
#include "support/silent_listener.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"

namespace frostmarch {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::FaultResponse;
using testing::FaultServer;
using testing::SilentListener;
using testing::TempFolder;

// Far below the transfers' time-outs, and roomy enough for a busy machine.
constexpr auto kPrompt = 3s;

void wait_until(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + 20s;
  while (!condition()) {
    ASSERT_LT(Clock::now(), deadline) << "the work never reached the server";
    std::this_thread::sleep_for(10ms);
  }
}

// Runs `work` inside a stop scope on a thread of its own, asks it to stop once `waiting` holds, and
// returns its outcome with the time it took to end after the request.
template <class Work>
auto stop_while_waiting(Work work, const std::function<bool()>& waiting) {
  std::atomic<bool> stop{false};
  auto outcome = std::async(std::launch::async, [&] {
    const StopScope scope([&stop] { return stop.load(); });
    return work();
  });
  wait_until(waiting);
  std::this_thread::sleep_for(200ms);  // well inside the wait for the server
  const auto asked = Clock::now();
  stop = true;
  auto result = outcome.get();
  return std::make_pair(std::move(result), Clock::now() - asked);
}

TEST(SilentCdn, ADocumentRequestEndsWhenItsThreadIsAskedToStop) {
  SilentListener cdn;
  auto [fetched, took] = stop_while_waiting([&] { return fetch_document_text(cdn.base_url() + "/news/latest.md"); },
                                            [&] { return cdn.connections() > 0; });
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error_kind(), ErrorKind::Paused) << fetched.error();
  EXPECT_LT(took, kPrompt);
}

TEST(SilentCdn, ADownloadWhoseBodyStallsEndsWhenItsThreadIsAskedToStop) {
  FaultServer cdn;
  cdn.put("/client.zip", testing::patterned_bytes(100'000));
  cdn.script({FaultResponse{.stall_after = 10'000, .stall_for = 60s}});
  TempFolder dir;
  auto [downloaded, took] = stop_while_waiting([&] { return download_resumable(cdn.base_url(), "client.zip", dir.path() / "client.zip"); },
                                               [&] { return !cdn.requests().empty(); });
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error_kind(), ErrorKind::Paused) << downloaded.error();
  EXPECT_LT(took, kPrompt);
}

TEST(SilentCdn, APauseWhileTheServerStallsEndsTheDownloadAtOnceAndKeepsItsBytesForTheResume) {
  const std::string object = testing::patterned_bytes(100'000);
  FaultServer cdn;
  cdn.put("/client.zip", object);
  cdn.script({FaultResponse{.stall_after = 40'000, .stall_for = 60s}, FaultResponse{}});
  TempFolder dir;
  const auto dest = dir.path() / "client.zip";
  DownloadOptions options;
  options.pause_flag = std::make_shared<std::atomic<bool>>(false);
  std::atomic<std::uint64_t> on_disk{0};
  options.observer = [&](std::uint64_t bytes, std::uint64_t) { on_disk = bytes; };

  auto download = std::async(std::launch::async, [&] { return download_resumable(cdn.base_url(), "client.zip", dest, options); });
  wait_until([&] { return on_disk.load() == 40'000; });
  std::this_thread::sleep_for(200ms);
  const auto asked = Clock::now();
  options.pause_flag->store(true);
  const auto paused = download.get();
  EXPECT_LT(Clock::now() - asked, kPrompt);
  ASSERT_FALSE(paused);
  EXPECT_EQ(paused.error(), "Paused by user");
  EXPECT_EQ(paused.error_kind(), ErrorKind::Paused);
  EXPECT_EQ(testing::read_file(dest), object.substr(0, 40'000));

  options.pause_flag->store(false);
  const auto resumed = download_resumable(cdn.base_url(), "client.zip", dest, options);
  ASSERT_TRUE(resumed) << resumed.error();
  EXPECT_EQ(testing::read_file(dest), object);
  EXPECT_EQ(cdn.requests().back().range, "bytes=40000-");
}

class SilentCdnShell : public ::testing::Test {
 protected:
  SilentCdnShell() { platform_.env["WOW_LAUNCHER_CDN"] = cdn_.base_url() + "/wow-updates"; }

  SilentListener cdn_;
  testing::FakePlatform platform_;
  std::shared_ptr<EventSink> events_ = std::make_shared<testing::RecordingEventSink>();
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  Workers workers_{platform_, state_};
  CommandContext context_{platform_, events_, state_, workers_};
};

TEST_F(SilentCdnShell, TheCallPoolEndsAtOnceWhileStartUpCallsWaitForTheCdn) {
  const Dispatcher dispatcher(launcher_commands());
  auto pool = std::make_unique<CallPool>(dispatcher, context_);
  std::atomic<int> replies{0};
  for (const char* command : {"get_news", "check_launcher_update"}) {
    pool->submit(nlohmann::json{{"cmd", command}}.dump(), [&replies](Reply) { ++replies; });
  }
  wait_until([&] { return cdn_.connections() >= 2; });
  std::this_thread::sleep_for(200ms);
  const auto asked = Clock::now();
  pool.reset();
  EXPECT_LT(Clock::now() - asked, kPrompt);
  EXPECT_EQ(replies, 2);
}

TEST_F(SilentCdnShell, StoppingTheWorkersEndsAJobWaitingForTheCdnAtOnce) {
  TempFolder dir;
  auto slot = workers_.reserve(JobKind::ClientDownload, "busy", dir.path());
  ASSERT_TRUE(slot);
  const auto started = workers_.start(std::move(slot).value(), "job-done", events_, [&](const JobContext&) -> JobOutcome {
    (void)download_resumable(cdn_.base_url(), "client.zip", dir.path() / "client.zip");
    return nlohmann::json(nullptr);
  });
  ASSERT_TRUE(started) << started.error();
  wait_until([&] { return cdn_.connections() > 0; });
  std::this_thread::sleep_for(200ms);
  const auto asked = Clock::now();
  workers_.stop();
  EXPECT_LT(Clock::now() - asked, kPrompt);
}

}  // namespace
}  // namespace frostmarch
