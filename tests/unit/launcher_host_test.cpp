// A window kind of its own, made of the host and an event channel alone: the page, a call with its
// reply and events, a window request, and the stop that ends a running job.
#include "shell/host/launcher_host.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "support/fake_platform.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The job started here has no end of its own, so the test finishes only if stop() reaches it.
TEST(LauncherHost, AWindowKindOfItsOwnNeedsOnlyTheHostAndItsEventChannel) {
  testing::TempFolder game;
  testing::FakePlatform platform;
  auto events = std::make_shared<testing::RecordingEventSink>();
  // The last member of the work entry, "work-done", names the event that reports how its job
  // ended. The greet entry has none and emits its event itself.
  std::vector<CommandSpec> commands = {
      {"greet", {"name"}, [](const CommandContext& context, const CommandArgs& args) -> Result<CommandReply> {
         (void)emit_event(*context.events, "greeted", args.at("name"));
         return CommandReply::then_minimise("hello " + args.at("name"));
       }},
      {"work", {}, [&game](const CommandContext& context, const CommandArgs&) -> Result<CommandReply> {
         auto slot = context.workers.reserve(JobKind::Patches, "busy", game.path());
         // A refused reservation becomes the call's error, so no job starts without a slot.
         if (!slot) return std::move(slot).take_error();
         // The slot moves into the reply together with the job body, so the reservation outlives
         // this handler. The body checks the stop flag about every millisecond.
         return CommandReply::then_start(std::move(slot).value(), [](const JobContext& job) -> JobOutcome {
           while (!job.stopping->load()) std::this_thread::sleep_for(1ms);
           return paused_by_user();
         });
       }, "work-done"},
  };
  LauncherHost host(std::move(commands), platform, events);
  EXPECT_TRUE(host.page().contains("/index.html"));
  EXPECT_TRUE(LauncherHost::bridge_script("/window-bridge.js").ok());

  auto submit = [&host](std::string call) {
    // The callback may run after this lambda has returned, so it shares ownership of the promise
    // that the future waits on.
    auto reply = std::make_shared<std::promise<Reply>>();
    host.submit(std::move(call), [reply](Reply r) { reply->set_value(std::move(r)); });
    return reply->get_future();
  };
  auto greeted = submit(R"({"cmd": "greet", "args": {"name": "Ann"}})");
  ASSERT_EQ(greeted.wait_for(5s), std::future_status::ready);
  // A future gives its value once, so the reply is kept for both checks.
  const Reply reply = greeted.get();
  EXPECT_EQ(reply.to_json(), (json{{"ok", true}, {"value", "hello Ann"}}));
  EXPECT_TRUE(reply.minimise_window);
  ASSERT_TRUE(events->wait_for("greeted", 5s));

  auto started = submit(R"({"cmd": "work"})");
  ASSERT_EQ(started.wait_for(5s), std::future_status::ready);
  // This reply arrives while the job is still looping: it tells that the job started, not how it
  // ended.
  EXPECT_TRUE(started.get().outcome);
  host.stop();
  // A wait of zero seconds finds only an event already recorded, so it fails if stop() returns
  // before the job has reported its end.
  const auto done = events->wait_for("work-done", 0s);
  ASSERT_TRUE(done) << "stop() returns once the job has ended";
  EXPECT_EQ(done->payload, json::array({false, "Paused by user", "paused"}));
}

}  // namespace
}  // namespace frostmarch
