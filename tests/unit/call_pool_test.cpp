/*
 * Checks that slow commands in the pool do not hold up others. The fixture registers three
 * commands: one blocks until released_ is set, one echoes its argument, and a quick one reports
 * the thread it ran on. Calls go in as JSON text, and their replies come back through futures,
 * which the test can wait on with a time limit.
 */
#include "commands/call_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "support/fake_platform.hpp"
#include "support/recording_event_sink.hpp"

namespace frostmarch {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class CallPoolTest : public ::testing::Test {
 protected:
  CallPoolTest()
      : dispatcher_({
            {"wait_for_cdn", {}, [this](const CommandContext&, const CommandArgs&) -> Result<json> {
               while (!released_) std::this_thread::sleep_for(1ms);
               return json("late");
             }},
            {"apply", {"value"}, [](const CommandContext&, const CommandArgs& args) -> Result<json> {
               return json(args.at("value"));
             }},
            {"pause", {}, [](const CommandContext&, const CommandArgs&) -> Result<json> {
               // The thread's hash lets the test compare the running thread with its own.
               return json(std::hash<std::thread::id>{}(std::this_thread::get_id()));
             }, {}, Speed::Quick},
        }) {}

  // Submits the call and returns the future of its reply.
  std::future<Reply> submit(CallPool& pool, const json& call) {
    // Shared ownership keeps the promise alive until the reply arrives, which may be after submit
    // has returned, and keeps the lambda copyable, which a captured promise would not.
    auto reply = std::make_shared<std::promise<Reply>>();
    auto future = reply->get_future();
    pool.submit(call.dump(), [reply](Reply r) { reply->set_value(std::move(r)); });
    return future;
  }

  // The order of these members matters: workers_ and context_ are built from the ones above them,
  // and destruction runs in reverse.
  testing::FakePlatform platform_;
  std::shared_ptr<EventSink> events_ = std::make_shared<testing::RecordingEventSink>();
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  Workers workers_{platform_, state_};
  CommandContext context_{platform_, events_, state_, workers_};
  std::atomic<bool> released_{false};
  Dispatcher dispatcher_;
};

TEST_F(CallPoolTest, ACallWaitingForTheNetworkHoldsUpNoOtherCall) {
  // Three workers, of which the two blocked calls occupy two, leave one for everything else.
  CallPool pool(dispatcher_, context_, 3);
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = true; }  // before the pool joins its workers, whatever the test's end
  } release{released_};
  // Declared after the pool, release is destroyed before it, so a failed ASSERT that leaves early
  // cannot leave the pool with calls that never end.
  std::future<Reply> start_up[] = {submit(pool, {{"cmd", "wait_for_cdn"}}), submit(pool, {{"cmd", "wait_for_cdn"}})};

  // While two calls wait, others are answered, each with its own reply.
  auto first = submit(pool, {{"cmd", "apply"}, {"args", {{"value", "1920x1080"}}}});
  auto second = submit(pool, {{"cmd", "apply"}, {"args", {{"value", "windowed"}}}});
  ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
  ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(first.get().to_json(), (json{{"ok", true}, {"value", "1920x1080"}}));
  EXPECT_EQ(second.get().to_json(), (json{{"ok", true}, {"value", "windowed"}}));

  // A quick command is answered at once, on the caller's thread.
  auto pause = submit(pool, {{"cmd", "pause"}});
  // A zero wait means the reply had to be there when submit returned.
  ASSERT_EQ(pause.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(*pause.get().outcome, std::hash<std::thread::id>{}(std::this_thread::get_id()));

  // Failures keep their shape.
  auto unknown = submit(pool, {{"cmd", "nope"}});
  ASSERT_EQ(unknown.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(unknown.get().outcome);

  // Still unanswered, which proves that the replies above did not depend on the blocked calls
  // finishing.
  for (auto& waiting : start_up) EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
  released_ = true;
  for (auto& waiting : start_up) {
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  }
}

}  // namespace
}  // namespace frostmarch
