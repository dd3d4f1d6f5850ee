// A changed patch file installed from a delta of the content the game folder holds, against real
// nginx: the delta is fetched and the file rebuilt, or, when the delta cannot be used, the whole
// file is fetched once and the log says why.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/log.hpp"
#include "patches/digest_memo.hpp"
#include "patches/patch_installer.hpp"
#include "patches/patch_status.hpp"
#include "support/nginx_cdn.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "support/zstd_delta.hpp"

namespace frostmarch {
namespace {

using nlohmann::json;
using testing::patterned_bytes;
using testing::files_below;
using testing::read_file;
using testing::sha256_of;
using testing::write_file;

LauncherConfig config_for(const std::string& cdn_base) { return {cdn_base, "127.0.0.1", "", "", "", ""}; }

// A patch changed as realms change them: some blocks rewritten in place and new ones inserted in the
// middle. Large enough that the rebuilt file is written back to the disk on the way.
const std::string& old_content() {
  static const std::string bytes = patterned_bytes(12 * 1024 * 1024, 1);
  return bytes;
}

std::string changed(const std::string& before, std::uint32_t seed) {
  std::string after = before;
  const std::string rewritten = patterned_bytes(64 * 1024, seed);
  after.replace(1024 * 1024, rewritten.size(), rewritten);
  after.insert(after.size() / 2, patterned_bytes(256 * 1024, seed + 1));
  return after;
}

const std::string& new_content() {
  static const std::string bytes = changed(old_content(), 7);
  return bytes;
}

std::string damaged(std::string bytes) {
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
  return bytes;
}

std::vector<json> progress_of(const testing::RecordingEventSink& events) {
  std::vector<json> payloads;
  for (const auto& event : events.events_named("patch-progress")) payloads.push_back(event.payload);
  return payloads;
}

// What the list says of the file and its one delta.
struct Listing {
  std::string label;        // the release, and the folder of its objects on the CDN
  std::string delta;        // the delta object as served
  std::string delta_sha256;  // as listed
  std::string from_sha256;   // as listed
};

class PatchDeltaOnNginx : public ::testing::Test {
 protected:
  std::filesystem::path game() const { return root_ / "game"; }
  std::filesystem::path installed() const { return game() / "Data" / "patch-4.MPQ"; }
  static std::string whole_key(const std::string& label) { return "patches/" + label + "/patch-4.MPQ"; }
  static std::string delta_key(const Listing& listing) {
    return whole_key(listing.label) + ".from-" + listing.from_sha256.substr(0, 16) + ".zst";
  }

  void SetUp() override {
    std::filesystem::create_directories(game() / "Data");
    ASSERT_TRUE(open_log_file(root_ / "log"));
  }
  void TearDown() override { close_log_file(); }

  // Lists the new content with the delta; serves the delta when `delta_served`, the whole file when
  // `whole_served`.
  void publish(const Listing& listing, bool delta_served, bool whole_served) {
    const json delta = {{"from_sha256", listing.from_sha256},
                        {"name", delta_key(listing)},
                        {"size", listing.delta.size()},
                        {"sha256", listing.delta_sha256}};
    const json file = {{"name", whole_key(listing.label)},
                       {"dest", "Data/patch-4.MPQ"},
                       {"size", new_content().size()},
                       {"sha256", sha256_of(new_content())},
                       {"deltas", json::array({delta})}};
    cdn_.put("version.json", json{{"versions", {{{"version", listing.label}, {"files", {file}}}}}}.dump());
    if (delta_served) cdn_.put(delta_key(listing), listing.delta);
    if (whole_served) cdn_.put(whole_key(listing.label), new_content());
  }

  Status run(testing::RecordingEventSink& events, PauseFlag stop = nullptr) {
    return run_patch_installation(config_for(cdn_.base_url()), game(), events, std::move(stop));
  }

  bool requested(const std::string& key) const { return cdn_.request_log().find("/" + key + " ") != std::string::npos; }

  testing::NginxCdn cdn_;
  testing::TempFolder root_;
};

TEST_F(PatchDeltaOnNginx, AChangedFileIsRebuiltFromItsDeltaOrElseFetchedWholeOnce) {
  const std::string& old_bytes = old_content();
  const std::string& new_bytes = new_content();
  const std::string good = testing::make_zstd_delta(old_bytes, new_bytes);
  ASSERT_LT(good.size(), new_bytes.size() / 20);
  // Another release's content: mostly the same blocks, at other places than in the content held.
  const std::string other_bytes = changed(old_bytes, 11);
  struct Row {
    const char* what;
    std::string held;          // the game folder's content before the run
    std::string delta;         // served and listed
    std::string listed_sha256;  // of the delta; empty: its own
    bool delta_served;
    std::string reason;  // the log's reason for fetching the whole file; empty: the delta is used
  };
  const std::vector<Row> rows{
      {"the delta from the content in place", old_bytes, good, "", true, ""},
      {"a delta made from other content", old_bytes, testing::make_zstd_delta(other_bytes, new_bytes), "", true,
       "the delta does not apply to the file in place: "},
      {"a delta damaged on the way", old_bytes, damaged(good), sha256_of(good), true,
       "is not the one listed (its SHA-256 differs)"},
      {"a damaged delta listed as it is", old_bytes, damaged(good), "", true,
       "the delta does not apply to the file in place: "},
      {"a delta that makes another file of the size", old_bytes,
       testing::make_zstd_delta(old_bytes, changed(old_bytes, 9)), "", true,
       "is not the one listed (its SHA-256 differs)"},
      {"a delta that makes a file of another size", old_bytes, testing::make_zstd_delta(old_bytes, new_bytes + "x"), "",
       true, "the delta makes a file of " + std::to_string(new_bytes.size() + 1) + " bytes, not the " +
                 std::to_string(new_bytes.size()) + " listed"},
      {"a delta missing from the CDN", old_bytes, good, "", false, "404 Not Found "},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(game());
    write_file(installed(), row.held);
    const Listing listing{"r" + std::to_string(i), row.delta,
                          row.listed_sha256.empty() ? sha256_of(row.delta) : row.listed_sha256, sha256_of(row.held)};
    const bool by_delta = row.reason.empty();
    // Only what the delta path cannot do without is served: a file rebuilt by delta cannot have
    // come whole.
    publish(listing, row.delta_served, !by_delta);
    testing::RecordingEventSink events;

    const Status outcome = run(events);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(read_file(installed()) == new_bytes);
    EXPECT_EQ(files_below(game()), (std::vector<std::string>{"Data/patch-4.MPQ", "manifest.json"}));
    EXPECT_TRUE(requested(delta_key(listing)));
    EXPECT_EQ(requested(whole_key(listing.label)), !by_delta);
    // The digest was taken while the file was written: the next start reads nothing to know it.
    EXPECT_EQ(DigestMemo::load(game()).sha256_of(installed()), sha256_of(new_bytes));
    EXPECT_FALSE(check_patch_status(game(), config_for(cdn_.base_url())).update_available);

    const auto progress = progress_of(events);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().value("delta", false), row.delta_served);
    if (by_delta) {
      for (const json& payload : progress) EXPECT_EQ(payload.value("delta", false), true) << payload.dump();
      EXPECT_EQ(progress.back()["bytesDownloaded"], good.size());
      EXPECT_EQ(progress.back()["totalBytes"], good.size());
      EXPECT_EQ(progress.back()["cumulativeBytes"], good.size());
      continue;
    }
    EXPECT_EQ(progress.back().contains("delta"), false);
    EXPECT_EQ(progress.back()["bytesDownloaded"], new_bytes.size());
    std::string log;
    for (const std::string& line : last_log_lines(20)) log += line + "\n";
    const std::string said = "The patch file \"" + whole_key(listing.label) +
                             "\" is fetched whole, as its delta could not be used: ";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_NE(log.find(row.reason), std::string::npos) << log;
  }
}

TEST_F(PatchDeltaOnNginx, ContentNoDeltaIsFromIsReplacedByTheWholeFile) {
  write_file(installed(), patterned_bytes(old_content().size(), 5));
  const std::string delta = testing::make_zstd_delta(old_content(), new_content());
  const Listing listing{"r1", delta, sha256_of(delta), sha256_of(old_content())};
  publish(listing, true, true);
  testing::RecordingEventSink events;
  ASSERT_TRUE(run(events));
  EXPECT_TRUE(read_file(installed()) == new_content());
  EXPECT_FALSE(requested(delta_key(listing)));
  for (const json& payload : progress_of(events)) EXPECT_FALSE(payload.contains("delta")) << payload.dump();
}

// A pause in the middle of the delta keeps its bytes; the next run continues them from where they
// end and rebuilds the file.
TEST_F(PatchDeltaOnNginx, AnInterruptedDeltaIsContinuedByTheNextRun) {
  struct PausingAtTheFirstDeltaBytes : testing::RecordingEventSink {
    PauseFlag stop = std::make_shared<std::atomic<bool>>(false);
    bool deliver(std::string_view name, const json& payload) override {
      if (payload.value("delta", false) && payload.value("bytesDownloaded", 0) > 0) stop->store(true);
      return RecordingEventSink::deliver(name, payload);
    }
  };
  write_file(installed(), old_content());
  const std::string delta = testing::make_zstd_delta(old_content(), new_content());
  ASSERT_GT(delta.size(), 4u * 64 * 1024);  // several blocks, so the pause comes before the last
  const Listing listing{"r1", delta, sha256_of(delta), sha256_of(old_content())};
  publish(listing, true, false);

  PausingAtTheFirstDeltaBytes paused;
  const Status first = run(paused, paused.stop);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error_kind(), ErrorKind::Paused);
  EXPECT_TRUE(read_file(installed()) == old_content());
  const auto received = std::filesystem::path(installed().string() + ".from-" + listing.from_sha256.substr(0, 16) + ".zst.part");
  const auto kept = std::filesystem::file_size(received);
  ASSERT_GT(kept, 0u);
  ASSERT_LT(kept, delta.size());

  testing::RecordingEventSink events;
  const Status second = run(events);
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(read_file(installed()) == new_content());
  const auto requests = cdn_.requests();
  const auto continued = [&](const std::string& line) {
    return line.find("/" + delta_key(listing) + " ") != std::string::npos && line.find("\" 206 ") != std::string::npos &&
           line.ends_with("\"bytes=" + std::to_string(kept) + "-\"");
  };
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), continued), 1) << cdn_.request_log();
  EXPECT_FALSE(requested(whole_key(listing.label)));
  EXPECT_EQ(progress_of(events).front()["bytesDownloaded"], kept);
  EXPECT_EQ(files_below(game()), (std::vector<std::string>{"Data/patch-4.MPQ", "manifest.json"}));
}

}  // namespace
}  // namespace frostmarch
