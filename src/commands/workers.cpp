#include "commands/workers.hpp"

#include <string>
#include <system_error>

#include "commands/dispatcher.hpp"
#include "commands/folder_writer.hpp"
#include "core/stop_scope.hpp"

namespace frostmarch {
namespace {

std::size_t index_of(JobKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

JobSlot::~JobSlot() {
  folder_.reset();  // first: whoever gets the slot next finds the folder free too
  if (workers_ != nullptr) workers_->release(kind_);
}

Workers::Workers(Platform& platform, std::shared_ptr<AppState> state) : platform_(platform), state_(std::move(state)) {}

Workers::~Workers() { stop(); }

Result<JobSlot> Workers::reserve(JobKind kind, std::string_view busy_text, const std::filesystem::path& game_folder) {
  if (taken_[index_of(kind)].exchange(true)) return make_error(std::string(busy_text), ErrorKind::Busy);
  JobSlot slot(*this, kind);
  auto folder = take_game_folder(game_folder, busy_text);
  if (!folder) return std::move(folder).take_error();  // the slot is given back as it goes
  slot.folder_.emplace(std::move(folder).value());
  return slot;
}

void Workers::release(JobKind kind) { taken_[index_of(kind)].store(false); }

Status Workers::start(JobSlot slot, std::string_view final_event, std::shared_ptr<EventSink> events, Job job) {
  std::lock_guard lock(mutex_);
  if (stopping_->load()) return make_error("The launcher is closing.");
  std::jthread& thread = threads_[index_of(slot.kind_)];
  // The kind's last job gave its slot back before its final event; all that is left of it is that.
  if (thread.joinable()) thread.join();
  try {
    thread = std::jthread([this, slot = std::move(slot), final_event, events = std::move(events), job = std::move(job)]() mutable {
      const JobOutcome outcome = [&] {
        // Waits deep in the job (a transfer on a silent server) end as soon as the launcher stops.
        const StopScope scope([stopping = stopping_.get()] { return stopping->load(); });
        return job(JobContext{platform_, *events, stopping_});
      }();
      log_outcome("job " + std::string(final_event),
                  outcome ? std::nullopt : std::optional(outcome.failure()));
      // Given back before the final event, so that its listener may start the next job at once.
      { JobSlot done = std::move(slot); }
      (void)emit_event(*events, final_event, done_payload(outcome));
    });
  } catch (const std::system_error& failure) {
    return make_error(std::string("The work could not be started: ") + failure.what());
  }
  return {};
}

void Workers::stop() {
  std::lock_guard lock(mutex_);
  stopping_->store(true);
  state_->pause_flag->store(true);
  for (std::jthread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace frostmarch
