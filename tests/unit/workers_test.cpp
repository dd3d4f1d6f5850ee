#include "commands/workers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "commands/dispatcher.hpp"
#include "support/fake_platform.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class WorkersTest : public ::testing::Test {
 protected:
  // A job that runs until the launcher closes and then fails with the text a paused transfer gives.
  static JobOutcome until_stopped(const JobContext& worker) {
    while (!worker.stopping->load()) std::this_thread::sleep_for(1ms);
    return make_error("stopped");
  }

  // Jobs of different kinds run side by side only on different game folders.
  testing::TempFolder game_;
  testing::TempFolder other_game_;
  testing::FakePlatform platform_;
  std::shared_ptr<testing::RecordingEventSink> events_ = std::make_shared<testing::RecordingEventSink>();
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  Workers workers_{platform_, state_};
};

TEST_F(WorkersTest, OneJobOfAKindAtATimeAndItsSlotIsFreeBeforeItsFinalEvent) {
  auto slot = workers_.reserve(JobKind::Patches, "The game is already being updated.", game_.path());
  ASSERT_TRUE(slot);
  auto second = workers_.reserve(JobKind::Patches, "The game is already being updated.", other_game_.path());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "The game is already being updated.");
  EXPECT_EQ(second.error_kind(), ErrorKind::Busy);
  // Another kind is free, but not on a folder that is being written.
  auto same_folder = workers_.reserve(JobKind::ClientDownload, "A client download is already running.", game_.path());
  ASSERT_FALSE(same_folder);
  EXPECT_EQ(same_folder.error(), "A client download is already running.");
  EXPECT_EQ(same_folder.error_kind(), ErrorKind::Busy);
  EXPECT_TRUE(workers_.reserve(JobKind::ClientDownload, "busy", other_game_.path()));  // and given back

  // A listener of the final event may start the next job at once.
  ASSERT_TRUE(workers_.start(std::move(slot).value(), "patch-install-done", events_, [](const JobContext& worker) -> JobOutcome {
    (void)emit_event(worker.events, "patch-progress", 1);
    return json(nullptr);
  }));
  ASSERT_TRUE(events_->wait_for("patch-install-done", 5s));
  EXPECT_TRUE(workers_.reserve(JobKind::Patches, "busy", game_.path()));

  // A failed job's text and kind travel in its final event; a slot dropped unused is given back.
  { auto unused = workers_.reserve(JobKind::LauncherUpdate, "busy", game_.path()); }
  auto failing = workers_.reserve(JobKind::LauncherUpdate, "busy", game_.path());
  ASSERT_TRUE(failing);
  ASSERT_TRUE(workers_.start(std::move(failing).value(), "update-done", events_, [](const JobContext&) -> JobOutcome {
    return make_error("disk full", ErrorKind::DiskFull);
  }));
  auto failed = events_->wait_for("update-done", 5s);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->payload, json::array({false, "disk full", "disk-full"}));
  const auto recorded = events_->events();
  ASSERT_GE(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].name, "patch-progress");
  EXPECT_EQ(recorded[1].name, "patch-install-done");
  EXPECT_EQ(recorded[1].payload, json::array({true, nullptr}));
}

TEST_F(WorkersTest, StopAsksRunningJobsToStopWaitsForThemAndRefusesNewOnes) {
  ASSERT_TRUE(workers_.start(workers_.reserve(JobKind::ClientDownload, "busy", other_game_.path()).value(), "download-full-client-done",
                             events_, until_stopped));
  ASSERT_TRUE(workers_.start(workers_.reserve(JobKind::Patches, "busy", game_.path()).value(), "patch-install-done", events_, until_stopped));
  workers_.stop();
  // Both jobs have ended: their final events are out, and the player's pause flag is set too.
  EXPECT_EQ(events_->events_named("download-full-client-done").size(), 1u);
  EXPECT_EQ(events_->events_named("patch-install-done").size(), 1u);
  EXPECT_TRUE(state_->pause_flag->load());

  auto late = workers_.start(workers_.reserve(JobKind::Patches, "busy", game_.path()).value(), "patch-install-done", events_,
                             [](const JobContext&) -> JobOutcome { return json(nullptr); });
  EXPECT_FALSE(late);
  EXPECT_EQ(events_->events_named("patch-install-done").size(), 1u);
}

TEST_F(WorkersTest, TheDispatcherStartsAJobWithTheFinalEventItsCommandDeclares) {
  const Dispatcher dispatcher({{"long_work", {}, [this](const CommandContext& context, const CommandArgs&) -> Result<CommandReply> {
                                  auto slot = context.workers.reserve(JobKind::Patches, "busy", game_.path());
                                  if (!slot) return std::move(slot).take_error();
                                  return CommandReply::then_start(std::move(slot).value(), [](const JobContext&) -> JobOutcome {
                                    return json("report");
                                  });
                                }, "long-work-done"}});
  const CommandContext context{platform_, events_, state_, workers_};
  auto reply = dispatcher.dispatch("long_work", json::object(), context);
  ASSERT_TRUE(reply.outcome) << reply.outcome.error();
  EXPECT_EQ(*reply.outcome, nullptr);
  auto done = events_->wait_for("long-work-done", 5s);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->payload, json::array({true, "report"}));
}

}  // namespace
}  // namespace frostmarch
