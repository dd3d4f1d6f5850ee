// The client archive's transfer over one and over several connections against an in-process server
// that misbehaves on request, and against nginx answering 503 or stopped: the same outcomes, and
// every segment continued where it stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/segmented_download.hpp"
#include "net/transfer.hpp"
#include "support/fault_server.hpp"
#include "support/nginx_cdn.hpp"
#include "support/silent_listener.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"

namespace frostmarch {
namespace {

using testing::FaultResponse;
using testing::FaultServer;
using testing::NginxCdn;
using testing::NginxCdnOptions;
using testing::patterned_bytes;
using testing::read_file;
using testing::sha256_of;
using testing::SilentListener;
using testing::TempFolder;

// Runs the resumable download of one 6,000,000-byte object through faults and pauses, each test
// once over one connection and once over four. The fixture puts the object on a scripted fault
// server and gathers what the download reports; a test scripts the answers, calls download(), then
// compares the file, the segments record kept for it and the requests the server saw. A pause is
// raised from inside the progress observer and stays raised, so a test lowers the flag before it
// resumes. The progress lists grow over all downloads of a test unless it clears them.
constexpr const char* kKey = "client/client.zip";
constexpr const char* kPath = "/wow-updates/client/client.zip";

// The parameter is the number of connections. GoogleTest builds a new fixture for each test and
// parameter, so no requests, files or progress carry over from one to the next.
class Connections : public ::testing::TestWithParam<unsigned> {
 protected:
  // dest_ is built from dir_.path(), which works because members are initialised in the order of
  // their declaration and dir_ stands before dest_. The constructor itself creates neither Cache
  // nor WL.
  Connections() : object_(patterned_bytes(6'000'000)), dest_(dir_.path() / "Cache" / "WL" / "client.zip") {
    server_.put(kPath, object_);
  }

  // From the fault server, or from the CDN at `base`.
  Result<std::uint64_t> download(std::shared_ptr<std::atomic<bool>> pause = nullptr, std::uint64_t pause_at = 0,
                                 std::optional<std::string> base = std::nullopt) {
    DownloadOptions options;
    options.expected_size = object_.size();
    options.connections = GetParam();
    options.pause_flag = pause;
    // Besides recording, the observer is what pauses a run at a chosen byte count. No lock guards
    // progress_, so its calls must not overlap.
    options.observer = [&](std::uint64_t bytes, std::uint64_t total) {
      EXPECT_EQ(total, object_.size());
      EXPECT_LE(bytes, total);
      progress_.push_back(bytes);
      // bytes stays within the total, so a pause_at of UINT64_MAX is never reached: the run goes
      // to its end, yet carries a flag that another thread can still raise.
      if (pause && bytes >= pause_at) pause->store(true);
    };
    options.on_prefix = [&](std::uint64_t bytes) { prefix_.push_back(bytes); };
    // The default base and the key must add up to kPath, where the object was put: "/wow-updates"
    // + "/" + "client/client.zip".
    return download_resumable(base.value_or(server_.base_url() + "/wow-updates"), kKey, dest_, options);
  }

  // The transfers the server was asked for since request number `from`, without the one-byte probes.
  std::vector<testing::RecordedRequest> transfers_since(std::size_t from) const {
    std::vector<testing::RecordedRequest> transfers;
    const auto requests = server_.requests();
    for (std::size_t i = from; i < requests.size(); ++i) {
      // The 6 below is the length of "bytes=". "bytes=0-0" has "0" on both sides of the dash and
      // is dropped as a probe; "bytes=2000000-" compares "2000000" with "" and stays, and a
      // request without a range has no dash and stays too.
      const std::string range = requests[i].range.value_or("");
      const auto dash = range.find('-');
      if (dash != std::string::npos && range.substr(6, dash - 6) == range.substr(dash + 1)) continue;
      transfers.push_back(requests[i]);
    }
    return transfers;
  }

  std::vector<std::string> ranges_since(std::size_t from) const {
    std::vector<std::string> ranges;
    for (const auto& request : transfers_since(from)) ranges.push_back(request.range.value_or(""));
    return ranges;
  }

  bool several() const { return GetParam() > 1; }
  // The 6 MB object comes in 1 MiB segments over several connections, whole over one.
  std::size_t segments() const { return several() ? 5 : 1; }

  FaultServer server_;
  TempFolder dir_;
  std::string object_;
  std::filesystem::path dest_;
  std::vector<std::uint64_t> progress_;
  std::vector<std::uint64_t> prefix_;
};

TEST_P(Connections, FetchTheObjectWholeWithItsProgressAndFinalBytes) {
  auto result = download();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, object_.size());
  EXPECT_EQ(read_file(dest_), object_);
  EXPECT_EQ(progress_.back(), object_.size());
  EXPECT_EQ(prefix_.back(), object_.size());
  for (std::size_t i = 1; i < prefix_.size(); ++i) EXPECT_GE(prefix_[i], prefix_[i - 1]);
  const auto transfers = transfers_since(0);
  EXPECT_EQ(transfers.size(), segments()) << "one request per segment";
  // A client port stands for one connection, so a port seen twice means a second request on the
  // same connection. A single connection makes only one transfer here and has nothing to reuse.
  std::set<int> connections;
  for (const auto& request : transfers) connections.insert(request.client_port);
  EXPECT_LE(connections.size(), GetParam());
  if (several()) EXPECT_LT(connections.size(), transfers.size()) << "a connection is kept for the next segment";
  EXPECT_FALSE(std::filesystem::exists(segments_record_path(dest_)));
}

TEST_P(Connections, ResetsPartWayAreRetriedFromTheBytesReceived) {
  // The probe of several connections takes the first answer; the resets hit the transfers.
  std::vector<FaultResponse> script;
  if (several()) script.push_back({});
  // Answers are handed out in the order requests arrive, so these meet the first transfer of each
  // connection.
  for (unsigned i = 0; i < GetParam(); ++i) script.push_back({.reset_after = 200'000});
  script.push_back({});
  server_.script(script);
  auto result = download();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(dest_), object_);
  // Over four connections that is 5 + 4 = 9 transfers, over one 1 + 1 = 2. A retry that split or
  // repeated work would raise the count.
  EXPECT_EQ(ranges_since(0).size(), segments() + GetParam()) << "each reset costs one more request";
}

TEST_P(Connections, APauseKeepsEverySegmentAndTheNextCallContinuesEachWhereItStopped) {
  auto pause = std::make_shared<std::atomic<bool>>(false);
  auto paused = download(pause, 2'000'000);
  ASSERT_FALSE(paused);
  EXPECT_EQ(paused.error(), "Paused by user");
  const auto kept = downloaded_bytes(dest_);
  ASSERT_TRUE(kept.has_value());
  EXPECT_GE(*kept, 2'000'000u);
  EXPECT_LT(*kept, object_.size());

  // Where each unfinished segment stopped: one connection continues from the file's end.
  std::set<std::string> expected;
  if (several()) {
    // Element 1 of a segment is the next byte to fetch and element 2 the end, one past its last
    // byte, while a Range header names the last byte itself. With 1500000 and 2097152 the request
    // must be "bytes=1500000-2097151". Equal elements mean the segment is finished and must not be
    // asked for again.
    const auto record = nlohmann::json::parse(read_file(segments_record_path(dest_)));
    for (const auto& segment : record["segments"]) {
      if (segment[1] != segment[2]) {
        expected.insert("bytes=" + std::to_string(segment[1].get<std::uint64_t>()) + "-" +
                        std::to_string(segment[2].get<std::uint64_t>() - 1));
      }
    }
  } else {
    // One connection writes from the front without gaps, so the file's length alone tells where to
    // go on and the range can stay open-ended.
    EXPECT_EQ(read_file(dest_), object_.substr(0, *kept));
    expected.insert("bytes=" + std::to_string(*kept) + "-");
  }

  // Taken before the second run, so that the first run's transfers stay out of the comparison.
  const std::size_t before = server_.requests().size();
  // The first run left the flag raised; still raised, it would pause this one too.
  pause->store(false);
  progress_.clear();
  auto resumed = download(pause, UINT64_MAX);
  ASSERT_TRUE(resumed) << resumed.error();
  EXPECT_EQ(read_file(dest_), object_);
  const auto ranges = ranges_since(before);
  // Compared as sets because the connections' requests may reach the server in any order.
  EXPECT_EQ(std::set<std::string>(ranges.begin(), ranges.end()), expected);
  EXPECT_EQ(progress_.front(), *kept) << "the resumed download announces the bytes already there";
  EXPECT_FALSE(std::filesystem::exists(segments_record_path(dest_)));
}

TEST_P(Connections, AServerThatIgnoresRangeGetsOneConnectionFromTheStart) {
  // A first run paused part-way leaves its bytes; then the CDN stops serving ranges.
  auto pause = std::make_shared<std::atomic<bool>>(false);
  ASSERT_FALSE(download(pause, 1'000'000));
  // Only one answer is scripted: over several connections the probe takes it, over one the
  // transfer itself.
  server_.script({{.honour_range = false}});
  const std::size_t before = server_.requests().size();
  pause->store(false);
  auto result = download(pause, UINT64_MAX);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(dest_), object_);
  // At most the probe and one transfer; the transfer's bytes started the file over.
  EXPECT_LE(server_.requests().size() - before, 2u);
  EXPECT_FALSE(std::filesystem::exists(segments_record_path(dest_)));
  EXPECT_EQ(prefix_.back(), object_.size());
}

TEST_P(Connections, AFailureThatIsNotTransientEndsTheDownloadWithItsTextAndKeepsTheBytes) {
  // The probe and the transfers' first answers succeed until 300 KB; then the object is gone.
  std::vector<FaultResponse> script;
  if (several()) script.push_back({});
  for (unsigned i = 0; i < GetParam(); ++i) script.push_back({.reset_after = 300'000});
  // Meets the first request after the resets. A 404 must not be retried, so this one answer ends
  // the whole download.
  script.push_back({.status = 404});
  server_.script(script);
  auto result = download();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "404 Not Found " + server_.base_url() + kPath);
  const auto kept = downloaded_bytes(dest_);
  ASSERT_TRUE(kept.has_value());
  // Every connection got its 300,000 bytes before its reset: at least 1,200,000 over four.
  EXPECT_GE(*kept, 300'000u * GetParam());
  EXPECT_EQ(std::filesystem::exists(segments_record_path(dest_)), several());
}

TEST_P(Connections, AResumeThatGetsNoAnswerOfTheObjectKeepsTheBytesAndEverySegment) {
  auto pause = std::make_shared<std::atomic<bool>>(false);
  ASSERT_FALSE(download(pause, 2'000'000));
  const auto kept = downloaded_bytes(dest_);
  ASSERT_TRUE(kept.has_value());
  const std::string kept_digest = sha256_of(read_file(dest_));
  const auto record = segments_record_path(dest_);
  ASSERT_EQ(std::filesystem::exists(record), several());
  const std::string kept_record = several() ? read_file(record) : "";

  // The CDN in trouble: nginx answering 503, then stopped (its port refuses), then a server that
  // holds the request until the player pauses.
  auto busy = std::make_unique<NginxCdn>(NginxCdnOptions{.status = 503});
  // Both addresses are copied while nginx runs, because the "down" case destroys it and still
  // needs them.
  const std::string cdn = busy->base_url();
  const std::string url = cdn + "/" + kKey;
  SilentListener silent;
  struct Fault {
    std::string name;
    std::function<std::string()> reach;  // sets the fault up, gives the base to resume from
    std::string error;
  };
  // The order matters: "503" needs nginx running and "down" stops it for good. The silent listener
  // comes last, so its connection count is still zero during the first two.
  const std::vector<Fault> faults = {
      {"503", [&] { return cdn; }, "503 Service Unavailable " + url},
      {"down", [&] { busy.reset(); return cdn; }, "error sending request for url (" + url + ")"},
      {"paused", [&] { return silent.base_url() + "/wow-updates"; }, "Paused by user"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const std::string base = fault.reach();
    pause->store(false);
    // In the first two cases nothing connects to the silent listener, so this loop ends only when
    // the jthread's destructor requests a stop at the end of the round. Without the stop token
    // that join would never return.
    const std::jthread pauser([&](std::stop_token stop) {
      while (silent.connections() == 0 && !stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // The loop also ends on a stop request, which must not raise the pause.
      if (!stop.stop_requested()) pause->store(true);
    });
    auto result = download(pause, UINT64_MAX, base);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), fault.error);
    EXPECT_EQ(sha256_of(read_file(dest_)), kept_digest) << "the bytes on disk stay as they were";
    EXPECT_EQ(std::filesystem::exists(record), several());
    if (several()) EXPECT_EQ(read_file(record), kept_record) << "and so does the record of the segments";
  }

  pause->store(false);
  // The failed runs may have reported progress as well; front() below must be the first report of
  // this run.
  progress_.clear();
  auto resumed = download(pause, UINT64_MAX);
  ASSERT_TRUE(resumed) << resumed.error();
  EXPECT_EQ(sha256_of(read_file(dest_)), sha256_of(object_));
  EXPECT_EQ(progress_.front(), *kept) << "every segment goes on where the paused run left it";
  EXPECT_FALSE(std::filesystem::exists(record));
}

// The suffix names the runs "1_connections" and "4_connections"; GoogleTest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(OneAndFour, Connections, ::testing::Values(1u, 4u),
                         [](const auto& info) { return std::to_string(info.param) + "_connections"; });

}  // namespace
}  // namespace frostmarch
