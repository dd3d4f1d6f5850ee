// download_resumable against an in-process server that misbehaves on request.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "net/resume_record.hpp"
#include "net/transfer.hpp"
#include "support/fault_server.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"

namespace frostmarch {
namespace {

using testing::FaultResponse;
using testing::FaultServer;
using testing::patterned_bytes;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// kPath is the key as the server sees it, below the /wow-updates base, so the two constants have
// to change together.
constexpr const char* kKey = "client/client.zip";
constexpr const char* kPath = "/wow-updates/client/client.zip";

// Gives each test its own server, folder and 200,000-byte object. Tests call download(), then
// compare the file on disk, the Range headers the server logged and the progress pairs collected
// on the way.
class ResumableDownload : public ::testing::Test {
 protected:
  // The object is larger than three reads of 65,536 bytes, so a pause after the first read leaves
  // a real remainder. Neither Cache nor WL exists yet, so the download has to create both.
  ResumableDownload() : object_(patterned_bytes(200'000)), dest_(dir_.path() / "Cache" / "WL" / "client.zip") {
    server_.put(kPath, object_);
  }

  // Ends in a slash, while other tests pass the base without one; both forms must lead to the same
  // URL.
  std::string base() const { return server_.base_url() + "/wow-updates/"; }
  std::string url() const { return server_.base_url() + kPath; }

  Result<std::uint64_t> download(DownloadOptions options = {}) {
    // The caller's observer is moved into the closure before the closure takes its place in
    // options, so both run: progress_ is filled first, then the inner one is called if there is
    // one.
    options.observer = [this, inner = std::move(options.observer)](std::uint64_t bytes, std::uint64_t total) {
      progress_.emplace_back(bytes, total);
      if (inner) inner(bytes, total);
    };
    return download_resumable(base(), kKey, dest_, options);
  }

  // A download paused after its first read: the partial file and its record, as the launcher leaves them.
  std::uint64_t paused_part_way() {
    auto pause = std::make_shared<std::atomic<bool>>(false);
    // The flag is raised from inside the first progress call, so the download stops at a later
    // check with part of the object written.
    auto paused = download({.pause_flag = pause, .observer = [&](std::uint64_t, std::uint64_t) { pause->store(true); }});
    EXPECT_FALSE(paused);
    const auto kept = std::filesystem::file_size(dest_);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, object_.size());
    EXPECT_TRUE(std::filesystem::exists(resume_record_path(dest_)));
    return kept;
  }

  // One entry per request since the test began, including those made by paused_part_way(). nullopt
  // stands for a request without a Range header.
  std::vector<std::optional<std::string>> ranges_sent() const {
    std::vector<std::optional<std::string>> ranges;
    for (const auto& request : server_.requests()) ranges.push_back(request.range);
    return ranges;
  }

  FaultServer server_;
  // dir_ must stay declared before dest_, because members are initialised in declaration order and
  // dest_ is built from dir_.path().
  TempFolder dir_;
  std::string object_;
  std::filesystem::path dest_;
  // Grows across all download() calls of a test, so a test that looks at the first entry of a
  // later call has to clear it before.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress_;
};

TEST_F(ResumableDownload, FreshDownloadCreatesFoldersAndReportsEveryRead) {
  auto result = download();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, object_.size());
  EXPECT_EQ(read_file(dest_), object_);
  EXPECT_EQ(ranges_sent(), (std::vector<std::optional<std::string>>{std::nullopt}));
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back(), std::make_pair(std::uint64_t{object_.size()}, std::uint64_t{object_.size()}));
  for (std::size_t i = 1; i < progress_.size(); ++i) {
    // Counts are unsigned, so one that went backwards would wrap to a huge difference and fail
    // here as well as a skipped read.
    EXPECT_LE(progress_[i].first - progress_[i - 1].first, 65536u);
  }
}

TEST_F(ResumableDownload, EmptyExistingFileIsTreatedAsMissing) {
  write_file(dest_, "");
  ASSERT_TRUE(download());
  // No "bytes=0-" is sent for an empty file; the request is a plain one.
  EXPECT_EQ(ranges_sent(), (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(read_file(dest_), object_);
}

TEST_F(ResumableDownload, PartialFileContinuesWithAnOpenRange) {
  const auto kept = paused_part_way();
  progress_.clear();
  auto result = download({.expected_size = object_.size()});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, object_.size());
  // The range starts at the first byte not yet on disk and has no end: with 65,536 bytes kept it
  // would read "bytes=65536-".
  EXPECT_EQ(ranges_sent(), (std::vector<std::optional<std::string>>{std::nullopt, "bytes=" + std::to_string(kept) + "-"}));
  EXPECT_EQ(read_file(dest_), object_);
  // The first observer call announces the bytes already there.
  EXPECT_EQ(progress_.front(), std::make_pair(std::uint64_t{kept}, std::uint64_t{object_.size()}));
  EXPECT_FALSE(std::filesystem::exists(resume_record_path(dest_))) << "a whole file needs no record";
}

TEST_F(ResumableDownload, AnAnswerThatIsNotExactlyTheRestOfThePartialFileStartsItOver) {
  struct Row {
    const char* what;
    FaultResponse continuation;
    bool republished = false;    // the object changed on the CDN since the partial file was started
    bool record_lost = false;    // the partial file's record is gone: its bytes' version is unknown
  };
  // Another length and another pattern argument, so a file mixing old and new bytes can't equal
  // either object.
  const std::string republished = patterned_bytes(150'000, 9);
  const Row rows[] = {
      {"206 from byte 0", {.range_from = 0}},
      {"206 from another offset", {.range_from = 7}},
      {"206 of a republished object, If-Range ignored", {.ignore_if_range = true}, true},
      {"200 with the whole object", {.honour_range = false}},
      {"an exact 206 for bytes of unknown version", {}, false, true},
  };
  for (const Row& row : rows) {
    // Removes the file and record left by the row before, so that each row starts with a fresh
    // download to pause.
    std::filesystem::remove_all(dir_.path() / "Cache");
    server_.put(kPath, object_);
    const auto kept = paused_part_way();
    // The swap comes after the pause, so the partial file and its record belong to the old object
    // while the server already holds the new one.
    if (row.republished) server_.put(kPath, republished);
    if (row.record_lost) std::filesystem::remove(resume_record_path(dest_));
    // The odd answer meets only the continuation request. The default one after it lets a download
    // that starts over finish normally.
    server_.script({row.continuation, {}});
    // The request log runs on over all rows, so this index picks out the continuation request of
    // the current row.
    const std::size_t before = server_.requests().size();
    auto result = download();
    ASSERT_TRUE(result) << row.what << ": " << result.error();
    EXPECT_EQ(read_file(dest_), row.republished ? republished : object_) << row.what;
    const auto requests = server_.requests();
    ASSERT_GT(requests.size(), before) << row.what;
    EXPECT_EQ(requests[before].range, "bytes=" + std::to_string(kept) + "-") << row.what;
    // If-Range can only be sent when the record is there to name the version of the kept bytes.
    // With the record lost, the range is still requested but without that condition.
    EXPECT_EQ(requests[before].if_range.has_value(), !row.record_lost) << row.what;
    EXPECT_FALSE(std::filesystem::exists(resume_record_path(dest_))) << row.what;
  }
}

TEST_F(ResumableDownload, AFileLongerThanTheObjectIsFetchedAgainFromTheStart) {
  // A 416 naming a smaller object: the cached bytes are not a part of it.
  write_file(dest_, object_ + "and more");
  auto result = download();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(dest_), object_);
  // "and more" adds 8 bytes, so the first request asks from byte 200,008 of a 200,000-byte object.
  // The second has no range because nothing on disk is kept.
  EXPECT_EQ(ranges_sent(), (std::vector<std::optional<std::string>>{"bytes=" + std::to_string(object_.size() + 8) + "-",
                                                                    std::nullopt}));
}

TEST_F(ResumableDownload, AServerSendingMoreThanTheKnownSizeLeavesNothingToContinue) {
  // The object has 200,000 bytes, so the limit of 1000 is passed while the body is still arriving.
  // Partial file and record both go, or a later call would continue from bytes already known to be
  // wrong.
  auto result = download({.expected_size = 1000});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), url() + ": the server sent more than the 1000 bytes the file is known to have");
  EXPECT_FALSE(std::filesystem::exists(dest_));
  EXPECT_FALSE(std::filesystem::exists(resume_record_path(dest_)));
}

TEST_F(ResumableDownload, TotalWithoutExpectedSizeIsContentLengthPlusBytesOnDisk) {
  write_file(dest_, object_.substr(0, 1000));
  ASSERT_TRUE(download());
  // The total must be that of the whole object, 200,000, and not the 199,000 bytes that remained
  // after the 1000 on disk.
  EXPECT_EQ(progress_.back().second, object_.size());
}

TEST_F(ResumableDownload, WholeObjectAnsweredToARangeStartsTheFileOver) {
  write_file(dest_, object_.substr(0, 1000));
  server_.script({{.honour_range = false}});
  std::vector<std::uint64_t> final_bytes;
  // on_prefix reports how many leading bytes of the file are final. A drop to 0 tells its user
  // that anything computed from earlier bytes has to be discarded.
  auto result = download({.on_prefix = [&](std::uint64_t bytes) { final_bytes.push_back(bytes); }});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, object_.size());
  EXPECT_EQ(read_file(dest_), object_);
  ASSERT_FALSE(final_bytes.empty());
  EXPECT_EQ(final_bytes.front(), 0u) << "the file started over";
  EXPECT_EQ(final_bytes.back(), object_.size());
}

TEST_F(ResumableDownload, ResetPartWayIsRetriedFromTheBytesReceived) {
  server_.script({{.reset_after = 5000}, {}});
  auto result = download();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, object_.size());
  // The repeat happens inside the same call and asks from 5000, so the bytes that arrived before
  // the reset were kept, not fetched twice.
  EXPECT_EQ(ranges_sent(), (std::vector<std::optional<std::string>>{std::nullopt, "bytes=5000-"}));
  EXPECT_EQ(read_file(dest_), object_);
}

TEST_F(ResumableDownload, SixTransientFailuresEndWithTheSixthText) {
  write_file(dest_, object_.substr(0, 10));
  // The last scripted answer stays in force, so this single 504 meets every attempt.
  server_.script({{.status = 504}});
  auto result = download();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "504 Gateway Timeout " + url());
  // Six requests are the first try and five repeats. The ten bytes already on disk survive the
  // failure, so a later call still finds them.
  EXPECT_EQ(server_.requests().size(), 6u);
  EXPECT_EQ(read_file(dest_), object_.substr(0, 10));
}

// A status is repeated when it says the server may answer next time: 408, 429 and 5xx.
TEST_F(ResumableDownload, StatusesAreRepeatedOnlyWhenTheyAreTransient) {
  struct Case {
    int status;
    bool repeated;
    // Start of the expected error, to which the URL is added. It is null for repeated statuses,
    // whose download succeeds and leaves no error to compare.
    const char* text;
  };
  // The 416 row is final because the destination is empty here. With a file on disk that is too
  // long, a 416 leads to a new start instead. 511 and 599 stand for the upper part of the 5xx
  // range.
  const Case cases[] = {
      {404, false, "404 Not Found "},
      {416, false, "416 Range Not Satisfiable "},
      {403, false, "403 Forbidden "},
      {408, true, nullptr},
      {429, true, nullptr},
      {500, true, nullptr},
      {503, true, nullptr},
      {511, true, nullptr},
      {599, true, nullptr},
  };
  for (const auto& c : cases) {
    // A server and folder per case keep the request count at zero and the destination empty, so 1
    // or 2 requests can be checked directly.
    FaultServer server;
    server.put(kPath, object_);
    server.script({{.status = c.status}, {}});
    TempFolder dir;
    auto result = download_resumable(server.base_url() + "/wow-updates", kKey, dir.path() / "f");
    if (c.repeated) {
      ASSERT_TRUE(result) << c.status << ": " << result.error();
      EXPECT_EQ(server.requests().size(), 2u) << c.status;
    } else {
      ASSERT_FALSE(result) << c.status;
      EXPECT_EQ(result.error(), c.text + server.base_url() + kPath);
      EXPECT_EQ(server.requests().size(), 1u) << c.status;
    }
  }
}

TEST_F(ResumableDownload, WithoutContentLengthTheTotalIsZero) {
  server_.script({{.content_length = false}});
  ASSERT_TRUE(download());
  EXPECT_EQ(read_file(dest_), object_);
  // Zero means "size unknown" to an observer, so code that works out a percentage must not divide
  // by it.
  for (const auto& [bytes, total] : progress_) EXPECT_EQ(total, 0u);
}

TEST_F(ResumableDownload, PauseBeforeTheCallSendsNothing) {
  auto pause = std::make_shared<std::atomic<bool>>(true);
  // The flag is looked at before anything else has an effect: no request goes out and no file is
  // created.
  auto result = download({.pause_flag = pause});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Paused by user");
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(dest_));
}

TEST_F(ResumableDownload, PauseMidBodyKeepsEveryByteAndTheNextCallResumes) {
  auto pause = std::make_shared<std::atomic<bool>>(false);
  auto result = download({.pause_flag = pause, .observer = [&](std::uint64_t bytes, std::uint64_t) {
                            // The flag is seen between reads, so the file ends at the first read
                            // that reaches 50,000 bytes, usually beyond that number. That is why
                            // the test measures kept and doesn't assume it.
                            if (bytes >= 50'000) pause->store(true);
                          }});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Paused by user");
  const auto kept = std::filesystem::file_size(dest_);
  // The last count reported must match the file size, or the shown progress and the resume point
  // would differ.
  EXPECT_EQ(kept, progress_.back().first);
  EXPECT_EQ(read_file(dest_), object_.substr(0, kept));

  // The same flag is passed again; left raised, it would end the next call before its first
  // request.
  pause->store(false);
  ASSERT_TRUE(download({.pause_flag = pause}));
  EXPECT_EQ(server_.requests().back().range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(read_file(dest_), object_);
}

TEST_F(ResumableDownload, WriteFailureEndsAtOnceWithTheSystemsTextNamingTheFile) {
  // /dev/full is a Linux device that opens normally and fails each write with "No space left on
  // device". A single request shows that a full disk is not handled like a transient network
  // failure.
  auto result = download_resumable(base(), kKey, "/dev/full");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "/dev/full: No space left on device");
  EXPECT_EQ(result.error_kind(), ErrorKind::DiskFull);
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(ResumableDownload, ParentFolderThatCannotBeMadeEndsBeforeAnyRequest) {
  // A plain file named Cache blocks the creation of Cache/WL. The error names the folder that
  // couldn't be made, not the download's destination.
  write_file(dir_.path() / "Cache", "a file where a folder should be");
  auto result = download();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), utf8_text(dir_.path() / "Cache" / "WL") + ": Not a directory");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ResumableDownload, UnopenableDestinationEndsWithoutARepeat) {
  std::filesystem::create_directories(dest_);  // a folder where the file should be
  auto result = download();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), utf8_text(dest_) + ": Is a directory");
  // One request has been sent, unlike with the missing parent folder, since the destination is
  // opened only after the server is asked. It stays at one because asking again can't turn a
  // folder into a file.
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST(DocumentFetch, FailuresCarryTheLaunchersTexts) {
  FaultServer server;
  server.put("/wow-updates/client/client.json", R"({"file": "client.zip", "sizeBytes": 5})");
  server.put("/wow-updates/broken.json", R"({"file": )");
  // Slashes on both sides of the join must give one slash in the URL; the next call has none on
  // either side and needs one added.
  auto object = fetch_json_object(server.base_url() + "/wow-updates/", "/client/client.json");
  ASSERT_TRUE(object) << object.error();

  auto missing = fetch_json_object(server.base_url() + "/wow-updates", "none.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "404 Not Found " + server.base_url() + "/wow-updates/none.json");

  EXPECT_FALSE(fetch_json_object(server.base_url() + "/wow-updates", "broken.json"));

  // The connection drops after three bytes, so the headers are fine and the body is cut. This gets
  // a different text from a request that never reached a server.
  server.script({{.reset_after = 3}});
  auto cut = fetch_document_text(server.base_url() + "/wow-updates/client/client.json");
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), "request or response body error for url (" + server.base_url() +
                             "/wow-updates/client/client.json)");
}

TEST(DocumentFetch, ReadsNoMoreThanTheDocumentLimitWithOrWithoutADeclaredLength) {
  FaultServer server;
  const std::string url = server.base_url() + "/wow-updates/version.json";
  // Exactly the limit is still accepted; the second half adds one byte and must fail. Spaces will
  // do because fetch_document_text returns the text without parsing it.
  server.put("/wow-updates/version.json", std::string(kMaxDocumentBytes, ' '));
  for (bool declared : {true, false}) {
    server.script({{.content_length = declared}});
    auto at_limit = fetch_document_text(url);
    ASSERT_TRUE(at_limit) << at_limit.error();
    EXPECT_EQ(at_limit->size(), kMaxDocumentBytes);
  }
  server.put("/wow-updates/version.json", std::string(kMaxDocumentBytes + 1, ' '));
  for (bool declared : {true, false}) {
    // Without a declared length the excess shows only while reading, so the limit has to hold for
    // the bytes received as well as for the header.
    server.script({{.content_length = declared}});
    auto over = fetch_document_text(url);
    ASSERT_FALSE(over) << declared;
    EXPECT_EQ(over.error(), "The CDN document " + url +
                                " is larger than 4 MiB, more than the launcher reads; the realm's CDN needs fixing.");
  }
}

TEST(DocumentFetch, NoServerIsASendingError) {
  std::string url;
  {
    // The server is destroyed at the end of this block, which leaves a well-formed URL whose port
    // no longer has a listener.
    FaultServer gone;
    url = gone.base_url() + "/x.json";
  }
  auto result = fetch_document_text(url);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "error sending request for url (" + url + ")");
}

}  // namespace
}  // namespace frostmarch
