#pragma once
// The launcher's long jobs (client download or repair, patch installation, launcher update) and the one
// owner of their threads. Each kind runs one job at a time, and each game folder has one writer: a
// command takes the kind's slot and the folder's writer lock before it prepares its job, so a second
// one (of this launcher or another) is refused with a Busy error instead of racing the first.
// A started job runs on its own thread and ends with its command's final event. stop() asks the
// running jobs to stop and waits for them; every shell calls it before what they use goes away.
#include <array>
#include <filesystem>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "commands/app_state.hpp"
#include "commands/event_sink.hpp"
#include "core/result.hpp"
#include "platform/folder_lock.hpp"
#include "platform/platform.hpp"

namespace frostmarch {

// ClientDownload is the client files' kind: a download or a repair, which write the same files.
enum class JobKind { ClientDownload, Patches, LauncherUpdate };

// What a running job may use. All of it stays alive until the job returns.
struct JobContext {
  Platform& platform;
  EventSink& events;
  // Set when the launcher shuts down: a job stops at its next check (a transfer takes it as its
  // pause flag).
  PauseFlag stopping;
};

// The job's whole work; its outcome becomes the final event's payload: [true, value] (most jobs
// answer null) or [false, text].
using JobOutcome = Result<nlohmann::json>;
using Job = std::function<JobOutcome(const JobContext&)>;

// The outcome of a job whose success carries no value.
inline JobOutcome job_outcome(Status status) {
  if (!status) return std::move(status).take_error();
  return nlohmann::json(nullptr);
}

class Workers;

// The right to run the one job of a kind, with the game folder's writer lock; both given back when
// dropped or when its job has ended.
class JobSlot {
 public:
  JobSlot(JobSlot&& other) noexcept
      : workers_(std::exchange(other.workers_, nullptr)), kind_(other.kind_), folder_(std::move(other.folder_)) {}
  JobSlot& operator=(JobSlot&&) = delete;
  ~JobSlot();

 private:
  friend class Workers;
  JobSlot(Workers& workers, JobKind kind) : workers_(&workers), kind_(kind) {}
  Workers* workers_;
  JobKind kind_;
  std::optional<FolderLock> folder_;
};

class Workers {
 public:
  Workers(Platform& platform, std::shared_ptr<AppState> state);
  ~Workers();  // stop()
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // The slot of `kind` holding `game_folder`'s writer lock, or an ErrorKind::Busy error with
  // `busy_text` while either is taken (see take_game_folder).
  Result<JobSlot> reserve(JobKind kind, std::string_view busy_text, const std::filesystem::path& game_folder);

  // Runs `job` on a thread of its own, reporting to `events`. When it returns, its slot is given
  // back and then `final_event` goes out with [true, value] or [false, text]. Fails when no thread can
  // be made or the launcher is shutting down.
  Status start(JobSlot slot, std::string_view final_event, std::shared_ptr<EventSink> events, Job job);

  // Sets the pause flag and the stopping flag, waits for every started job and refuses new ones.
  void stop();

 private:
  friend class JobSlot;
  void release(JobKind kind);

  static constexpr std::size_t kKinds = 3;
  Platform& platform_;
  std::shared_ptr<AppState> state_;
  PauseFlag stopping_ = std::make_shared<std::atomic<bool>>(false);
  std::array<std::atomic<bool>, kKinds> taken_{};
  std::mutex mutex_;  // over starting, stopping and the threads
  std::array<std::jthread, kKinds> threads_;  // last: joined before the rest goes away
};

}  // namespace frostmarch
