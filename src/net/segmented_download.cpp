#include "net/segmented_download.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/system_failure.hpp"
#include "core/files.hpp"
#include "core/stop_scope.hpp"
#include "net/content_range.hpp"
#include "net/http_client.hpp"
#include "net/ranged_fetch.hpp"
#include "net/resume_record.hpp"
#include "net/transfer_error.hpp"
#include "platform/binary_file.hpp"
#include "platform/file_replace.hpp"

namespace frostmarch {
namespace {

// Below this much per connection, more connections save too little to be worth their requests;
// no segment is smaller either (but the last).
constexpr std::uint64_t kMinSegmentBytes = 1024 * 1024;
// The object is cut into more segments than there are connections, and each connection takes the
// next segment nobody has taken yet, in order. The bytes on disk then grow from the front, so the
// digest reads them while they are fresh and has little left when the last one comes, and a slow
// connection holds up only the segment it has. Each segment costs one request on a kept connection.
constexpr std::uint64_t kSegmentsPerConnection = 8;
constexpr std::uint64_t kMaxSegmentBytes = 64 * 1024 * 1024;
// How often the segments' progress is recorded while they run (and so, at most, what a killed
// launcher fetches again per segment).
constexpr auto kRecordInterval = std::chrono::milliseconds(250);
// How long the coordinating thread waits for news before it looks at the pause flag again.
constexpr auto kCoordinatorWake = std::chrono::milliseconds(100);

struct Segment {
  std::uint64_t start = 0;
  std::uint64_t next = 0;  // the first byte not yet written
  std::uint64_t end = 0;   // exclusive
};

// The object's bytes [0, size) shared out in order among the segments.
struct SegmentPlan {
  std::uint64_t size = 0;
  std::optional<std::string> validator;  // the object's version (ETag or Last-Modified)
  std::vector<Segment> segments;
};

bool is_paused(const DownloadOptions& options) {
  return options.pause_flag && options.pause_flag->load(std::memory_order_relaxed);
}

std::optional<SegmentPlan> read_plan(const std::filesystem::path& record) {
  auto text = read_whole_file(record);
  if (!text) return std::nullopt;
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object() || !json.contains("size") || !json["size"].is_number_unsigned() ||
      !json.contains("segments") || !json["segments"].is_array() || json["segments"].empty()) {
    return std::nullopt;
  }
  SegmentPlan plan;
  plan.size = json["size"].get<std::uint64_t>();
  if (json.contains("validator") && json["validator"].is_string()) plan.validator = json["validator"].get<std::string>();
  std::uint64_t covered = 0;
  for (const auto& item : json["segments"]) {
    if (!item.is_array() || item.size() != 3) return std::nullopt;
    for (const auto& number : item) {
      if (!number.is_number_unsigned()) return std::nullopt;
    }
    const Segment segment{item[0].get<std::uint64_t>(), item[1].get<std::uint64_t>(), item[2].get<std::uint64_t>()};
    // The segments must cover the object in order, without gaps or overlaps.
    if (segment.start != covered || segment.next < segment.start || segment.end < segment.next) return std::nullopt;
    covered = segment.end;
    plan.segments.push_back(segment);
  }
  if (covered != plan.size) return std::nullopt;
  return plan;
}

Status write_plan(const std::filesystem::path& record, const SegmentPlan& plan) {
  nlohmann::json json = {{"size", plan.size}, {"segments", nlohmann::json::array()}};
  if (plan.validator) json["validator"] = *plan.validator;
  for (const Segment& segment : plan.segments) json["segments"].push_back({segment.start, segment.next, segment.end});
  return replace_file(record, json.dump());
}

std::uint64_t done_bytes(const SegmentPlan& plan) {
  std::uint64_t done = 0;
  for (const Segment& segment : plan.segments) done += segment.next - segment.start;
  return done;
}

// The bytes before the first gap: final and in order.
std::uint64_t final_prefix(const SegmentPlan& plan) {
  for (const Segment& segment : plan.segments) {
    if (segment.next < segment.end) return segment.next;
  }
  return plan.size;
}

// [on_disk, size) cut into segments for `connections` connections; the bytes already there count as done.
SegmentPlan new_plan(std::uint64_t size, std::optional<std::string> validator, std::uint64_t on_disk,
                     unsigned connections) {
  SegmentPlan plan{size, std::move(validator), {}};
  const std::uint64_t length =
      std::clamp((size - on_disk) / (connections * kSegmentsPerConnection), kMinSegmentBytes, kMaxSegmentBytes);
  // The last segment takes what is left over, less than one more.
  const std::uint64_t count = std::max<std::uint64_t>((size - on_disk) / length, 1);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t begin = on_disk + i * length;
    plan.segments.push_back({i == 0 ? 0 : begin, begin, i + 1 == count ? size : begin + length});
  }
  return plan;
}

// What the server's answer to a one-byte Range request says about the object.
struct RangeAnswer {
  bool ranges_served = false;            // that byte of an object of the expected size came (206)
  std::optional<std::string> validator;  // the object's version, when ranges are served
};

// Asks for one byte at `offset` of an object of `size` bytes. Any answer of the object tells whether
// its ranges are served: not when the whole object comes (200), another size is named or the byte
// lies past the end (416). A request that fails (no answer, another error status such as 503, a
// pause) tells nothing and ends with its error, once transient failures were tried again.
Result<RangeAnswer> probe_ranges(const std::string& url, std::uint64_t offset, std::uint64_t size) {
  return with_transfer_attempts([&]() -> Result<RangeAnswer> {
    HttpRange range;
    range.start = offset;
    range.end = offset;
    auto response = HttpClient(HttpTimeouts::Download).get(url, range);
    if (!response) return std::move(response).take_error();
    const HttpResponse& answer = **response;
    if (!answer.is_success() && answer.status() != 416) return http_status_error(answer.status(), url);
    const ContentRange answered = parse_content_range(answer.header("content-range").value_or(""));
    if (answer.status() != 206 || answered.first != offset || answered.last != offset || answered.total != size) {
      return RangeAnswer{};
    }
    return RangeAnswer{true, object_validator(answer)};
  });
}

// What the segment threads share with the coordinating thread.
struct Run {
  explicit Run(const SegmentPlan& plan) : next(plan.segments.size()) {
    for (std::size_t i = 0; i < next.size(); ++i) next[i] = plan.segments[i].next;
  }
  std::mutex mutex;
  std::condition_variable news;
  std::vector<std::atomic<std::uint64_t>> next;
  std::atomic<std::size_t> taken{0};  // segments handed to a connection so far, in order
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::optional<Error> failure;  // the first failure that was not a stop
  std::size_t running = 0;
};

// One connection's work: the next segment nobody has taken, until none is left, the download
// stops or a segment fails.
Status fetch_segments(const std::string& url, const std::filesystem::path& dest, const SegmentPlan& plan, Run& run) {
  auto file = OutputFile::update_existing(dest);
  if (!file) return about_path(dest, std::move(file).take_error());
  const HttpClient client(HttpTimeouts::Download);
  std::uint64_t position = UINT64_MAX;
  Status fetched;
  while (fetched && !run.stop->load()) {
    const std::size_t index = run.taken++;
    if (index >= plan.segments.size()) break;
    if (run.next[index].load() == plan.segments[index].end) continue;
    const ObjectSpan span{run.next[index].load(), plan.segments[index].end, plan.validator, run.stop};
    fetched = fetch_object_span(client, url, span, [&](std::uint64_t offset, std::span<const char> bytes) -> Status {
      if (offset != position) {
        if (auto moved = file->seek(offset); !moved) return about_path(dest, std::move(moved).take_error());
      }
      if (auto written = file->write(bytes); !written) return about_path(dest, std::move(written).take_error());
      position = offset + bytes.size();
      run.next[index].store(position);
      run.news.notify_one();
      return {};
    });
  }
  if (auto closed = file->close(); !closed && fetched) return about_path(dest, std::move(closed).take_error());
  return fetched;
}

class Reporter {
 public:
  Reporter(const DownloadOptions& options, const std::filesystem::path& record) : options_(options), record_(record) {}

  // Tells the observer and the prefix tap what changed; records the plan now and then (always when `final`).
  void update(const SegmentPlan& plan, bool final) {
    const std::uint64_t done = done_bytes(plan);
    if (done != reported_ && options_.observer) options_.observer(done, plan.size);
    reported_ = done;
    const std::uint64_t prefix = final_prefix(plan);
    if (prefix != prefix_ && options_.on_prefix) options_.on_prefix(prefix);
    prefix_ = prefix;
    const auto now = std::chrono::steady_clock::now();
    if (final || now - recorded_ >= kRecordInterval) {
      (void)write_plan(record_, plan);  // a record that fails now is tried again; an old one is still safe
      recorded_ = now;
    }
  }

  void start(const SegmentPlan& plan) {
    reported_ = done_bytes(plan);
    prefix_ = final_prefix(plan);
    if (options_.on_prefix) options_.on_prefix(prefix_);
    if (options_.observer && reported_ > 0) options_.observer(reported_, plan.size);
    recorded_ = std::chrono::steady_clock::now();
  }

 private:
  const DownloadOptions& options_;
  const std::filesystem::path& record_;
  std::uint64_t reported_ = 0;
  std::uint64_t prefix_ = 0;
  std::chrono::steady_clock::time_point recorded_;
};

Result<std::uint64_t> run_segments(const std::string& url, const std::filesystem::path& dest, SegmentPlan plan,
                                   const DownloadOptions& options) {
  const auto record = segments_record_path(dest);
  if (auto recorded = write_plan(record, plan); !recorded) return std::move(recorded).take_error();
  Reporter reporter(options, record);
  reporter.start(plan);

  Run run(plan);
  const auto unfinished = static_cast<std::size_t>(std::count_if(
      plan.segments.begin(), plan.segments.end(), [](const Segment& segment) { return segment.next < segment.end; }));
  // A plan recorded under another setting goes on with today's number of connections.
  const std::size_t connections = std::min<std::size_t>(std::max(options.connections, 1u), unfinished);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < connections; ++i) {
    ++run.running;
    threads.emplace_back([&] {
      Status fetched = fetch_segments(url, dest, plan, run);
      const std::lock_guard lock(run.mutex);
      if (!fetched && fetched.error_kind() != ErrorKind::Paused && !run.failure) {
        run.failure = std::move(fetched).take_error();
        run.stop->store(true);  // one segment that cannot finish ends the others too
      }
      --run.running;
      run.news.notify_one();
    });
  }
  std::unique_lock lock(run.mutex);
  while (run.running > 0) {
    run.news.wait_for(lock, kCoordinatorWake);
    if (is_paused(options) || this_thread_stop_requested()) run.stop->store(true);
    lock.unlock();
    for (std::size_t i = 0; i < plan.segments.size(); ++i) plan.segments[i].next = run.next[i].load();
    reporter.update(plan, false);
    lock.lock();
  }
  lock.unlock();
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < plan.segments.size(); ++i) plan.segments[i].next = run.next[i].load();

  if (done_bytes(plan) == plan.size) {
    reporter.update(plan, false);
    std::error_code ignored;
    std::filesystem::remove(record, ignored);
    return plan.size;
  }
  reporter.update(plan, true);
  if (is_paused(options) || !run.failure) return paused_by_user();
  return *run.failure;
}

}  // namespace

std::filesystem::path segments_record_path(const std::filesystem::path& dest) {
  return dest.parent_path() / (dest.filename().string() + ".segments");
}

std::optional<std::uint64_t> downloaded_bytes(const std::filesystem::path& dest) {
  std::error_code error;
  const auto size = std::filesystem::file_size(dest, error);
  if (error) return std::nullopt;
  if (!std::filesystem::exists(segments_record_path(dest), error)) return size;
  auto plan = read_plan(segments_record_path(dest));
  return plan ? done_bytes(*plan) : 0;
}

std::optional<Result<std::uint64_t>> download_segmented(const std::string& url, const std::filesystem::path& dest,
                                                        const DownloadOptions& options) {
  const std::uint64_t size = options.expected_size.value_or(0);
  if (size == 0) return std::nullopt;
  const auto record = segments_record_path(dest);
  std::error_code ignored;
  std::optional<SegmentPlan> plan;
  if (std::filesystem::exists(record, ignored)) {
    plan = read_plan(record);
    if (!plan || plan->size != size || !std::filesystem::exists(dest, ignored)) {
      // Bytes of unknown places, of another object, or gone: none of them can be used.
      plan.reset();
      std::filesystem::remove(dest, ignored);
      std::filesystem::remove(record, ignored);
    }
  }
  const std::uint64_t on_disk = plan ? 0 : file_size_or_zero(dest);
  if (!plan && (options.connections < 2 || on_disk >= size || size - on_disk < options.connections * kMinSegmentBytes)) {
    return std::nullopt;
  }
  if (is_paused(options)) return Result<std::uint64_t>(paused_by_user());
  // A pause ends a probe that waits for a silent server at once.
  const StopScope pause_scope([&options] { return is_paused(options); });

  auto answer = probe_ranges(url, plan ? final_prefix(*plan) : on_disk, size);
  if (!answer) {
    // Nothing was learnt about the server: the file and its segments stay as they are for the next try.
    if (is_paused(options) || answer.error_kind() == ErrorKind::Paused) {
      return Result<std::uint64_t>(paused_by_user());
    }
    return Result<std::uint64_t>(std::move(answer).take_error());
  }
  if (!answer->ranges_served) {
    // No range of this object can be had: the single connection fetches it whole.
    if (plan) discard_download(dest);
    return std::nullopt;
  }
  if (plan && plan->validator != answer->validator) {
    // The object changed on the CDN since these bytes came: they go.
    plan.reset();
    std::filesystem::remove(dest, ignored);
  }
  if (!plan) {
    // Bytes the single connection received are kept only when they are of this very object.
    const auto single = read_resume_record(dest);
    if (!single || !single->validator || single->validator != answer->validator || single->size != size) {
      std::filesystem::remove(dest, ignored);
    }
    std::filesystem::remove(resume_record_path(dest), ignored);
    const std::uint64_t kept = file_size_or_zero(dest);
    if (kept == 0) {
      auto created = OutputFile::create(dest);
      if (!created) return Result<std::uint64_t>(about_path(dest, std::move(created).take_error()));
      if (auto closed = created->close(); !closed) {
        return Result<std::uint64_t>(about_path(dest, std::move(closed).take_error()));
      }
    }
    plan = new_plan(size, answer->validator, kept, options.connections);
  }
  return run_segments(url, dest, std::move(*plan), options);
}

}  // namespace frostmarch
