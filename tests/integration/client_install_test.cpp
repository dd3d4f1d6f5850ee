// The client download commands and worker end to end against nginx over TLS: transfer, digest,
// unpacking with the path rules, clean-up, realm list and Config.wtf.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "commands/app_state.hpp"
#include "client_install/client_download.hpp"
#include "client_install/client_download_commands.hpp"
#include "commands/names.hpp"
#include "game/launch.hpp"
#include "support/call_command.hpp"
#include "support/fake_platform.hpp"
#include "support/fault_server.hpp"
#include "support/nginx_cdn.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "support/zip_writer.hpp"

namespace frostmarch {
namespace {

using namespace frostmarch::testing;
using nlohmann::json;

// Picks the command by kind, so that start() can serve both downloads through the same path.
std::string_view command_name(DownloadKind kind) {
  return kind == DownloadKind::Test ? names::command::kDownloadTestClient : names::command::kDownloadFullClient;
}

std::string upper(std::string text) {
  // The parameter is unsigned char because std::toupper is undefined for negative values, which a
  // plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Sets the pause flag once the archive on disk reaches `bytes`.
class PausingSink : public RecordingEventSink {
 public:
  PausingSink(std::shared_ptr<AppState> state, std::uint64_t bytes) : state_(std::move(state)), bytes_(bytes) {}
  bool deliver(std::string_view name, const json& payload) override {
    if (name == "client-download-progress" && payload["bytesDownloaded"].get<std::uint64_t>() >= bytes_) {
      // The flag is the one in the shared AppState, so setting it here has the effect of a pause
      // arriving in the middle of the transfer. It is set again at every later progress event, so
      // a resumed download needs another sink.
      state_->pause_flag->store(true);
    }
    // The event is still recorded, so wait_for and events_named work as with the plain sink.
    return RecordingEventSink::deliver(name, payload);
  }

 private:
  std::shared_ptr<AppState> state_;
  std::uint64_t bytes_;
};

// Holds the download at the first progress that reaches `bytes` until `file` appears (for at most a
// minute), so that what is done beside the download has its chance to happen first.
class HoldingSink : public RecordingEventSink {
 public:
  HoldingSink(std::filesystem::path file, std::uint64_t bytes) : file_(std::move(file)), bytes_(bytes) {}
  bool deliver(std::string_view name, const json& payload) override {
    if (name == "client-download-progress" && !held_ && payload["bytesDownloaded"].get<std::uint64_t>() >= bytes_) {
      // Set before the wait so that later progress events pass straight through; otherwise each of
      // them could block for up to a minute.
      held_ = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!std::filesystem::exists(file_) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // The loop also ends when the minute is over, so the file is looked for once more and the
      // test can tell the two endings apart through appeared().
      appeared_ = std::filesystem::exists(file_);
    }
    return RecordingEventSink::deliver(name, payload);
  }
  bool appeared() const { return appeared_; }

 private:
  std::filesystem::path file_;
  std::uint64_t bytes_;
  bool held_ = false;
  // Atomic because deliver may run on the download's thread while the test reads the result on its
  // own.
  std::atomic<bool> appeared_ = false;
};

// Runs the real download commands with a fake platform against a real nginx. A test publishes an
// archive, calls start() and, if the command was accepted, wait_done(); the outcome of the
// transfer and the unpacking arrives as an event, not as the command's result.
class ClientInstall : public ::testing::Test {
 protected:
  ClientInstall() {
    std::filesystem::create_directories(game_);
    // The game folder is found through the executable's path, so the launcher has to lie inside
    // game_. The file itself is not created.
    platform_.exe_path = game_ / "launcher";
    platform_.env["WOW_LAUNCHER_CDN"] = cdn_.base_url();
    platform_.env["WOW_LAUNCHER_REALMLIST"] = "10.1.2.3";
  }

  // Publishes the archive and its descriptor (client/client.json unless told otherwise).
  void publish(const std::string& archive, json descriptor, const std::string& descriptor_key = "client/client.json") {
    cdn_.put("client/client.zip", archive);
    cdn_.put(descriptor_key, descriptor.dump());
  }

  // The context takes whatever sink events_ holds at this moment. A test that starts a second
  // download therefore replaces events_ first, or wait_done() could find the first download's
  // final event.
  Result<json> start(DownloadKind kind = DownloadKind::Full) {
    CommandContext context{platform_, events_, state_, workers_};
    return call_command(client_download_commands(prepare_game_client, {}), command_name(kind), context);
  }

  json wait_done() {
    auto done = events_->wait_for("download-full-client-done", std::chrono::seconds(60));
    EXPECT_TRUE(done.has_value());
    // On a timeout a null value is returned, so the caller's comparison fails as well and an empty
    // optional is not dereferenced.
    return done ? done->payload : json();
  }

  // Returns the entry counter of each unpacking event in order of delivery, which shows skipped,
  // repeated or missing steps.
  std::vector<std::uint64_t> extract_steps() const {
    std::vector<std::uint64_t> steps;
    for (const auto& event : events_->events_named("client-extract-progress")) {
      EXPECT_EQ(event.payload["phase"], "unpacking");
      steps.push_back(event.payload["currentEntry"].get<std::uint64_t>());
    }
    return steps;
  }

  // Counts lines of the server's access log. The descriptor is client.json and does not match, so
  // the result covers requests for the archive alone.
  std::size_t archive_requests() const {
    const auto lines = cdn_.requests();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("client.zip") != std::string::npos; });
  }

  std::filesystem::path archive_path() const { return game_ / "Cache" / "WL" / "client.zip"; }
  // The marker records which download the bytes beside it belong to, as "full" or "test". It is
  // written before the descriptor is fetched and goes at the end of an installation.
  std::filesystem::path marker_path() const { return game_ / "Cache" / "WL" / "client.zip.manifest"; }

  NginxCdn cdn_;
  TempFolder dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  std::filesystem::path game_ = dir_.path() / "game";
  FakePlatform platform_;
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  std::shared_ptr<RecordingEventSink> events_ = std::make_shared<RecordingEventSink>();
  Workers workers_{platform_, state_};  // last: a job still running ends before the rest goes away
};

TEST_F(ClientInstall, InstallsUnpacksAndPreparesTheClient) {
  const std::string wow = patterned_bytes(150'000);
  // Five entries to install, with different compression methods and one path written with
  // backslashes, then five whose paths lead out of the game folder. The latter are passed over and
  // do not fail the installation.
  const std::string archive = make_zip({
      {.name = "Wow.exe", .data = wow, .method = 8},
      {.name = "Data/", .data = ""},
      {.name = "Data/common.MPQ", .data = patterned_bytes(70'000, 2), .method = 0},
      {.name = "Data\\enUS\\realmlist.wtf", .data = "set realmlist old.example\r\n", .method = 12},
      {.name = "Interface/AddOns/readme.txt", .data = "zstd entry", .method = 93},
      {.name = "../escaped.txt", .data = "no"},
      {.name = "/absolute.txt", .data = "no"},
      {.name = "C:\\drive.txt", .data = "no"},
      {.name = "\\\\server\\share.txt", .data = "no"},
      {.name = "Data/../../up.txt", .data = "no"},
  });
  // The doubled slash in front of the file and the digest in capitals must both be accepted.
  publish(archive, {{"file", "//client/client.zip"}, {"sizeBytes", archive.size()}, {"sha256", upper(sha256_of(archive))}});

  auto started = start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_TRUE(started->is_null());
  EXPECT_EQ(wait_done(), json::array({true, nullptr}));

  EXPECT_EQ(read_file(game_ / "Wow.exe"), wow);
  EXPECT_EQ(read_file(game_ / "Data" / "common.MPQ"), patterned_bytes(70'000, 2));
  EXPECT_EQ(read_file(game_ / "Interface" / "AddOns" / "readme.txt"), "zstd entry");
  // The archive's realm list is replaced, and the default graphics configuration is created.
  EXPECT_EQ(read_file(game_ / "Data" / "enUS" / "realmlist.wtf"), "set realmlist 10.1.2.3\r\n");
  EXPECT_TRUE(std::filesystem::exists(game_ / "WTF" / "Config.wtf"));
  // Where the two relative names would have landed: game_ is dir_/game, so "../escaped.txt" and
  // "Data/../../up.txt" both resolve to dir_ itself.
  for (const char* outside : {"escaped.txt", "up.txt"}) EXPECT_FALSE(std::filesystem::exists(dir_.path() / outside));
  EXPECT_FALSE(std::filesystem::exists("/absolute.txt"));
  EXPECT_FALSE(std::filesystem::exists(archive_path()));
  EXPECT_FALSE(std::filesystem::exists(marker_path()));
  EXPECT_TRUE(std::filesystem::is_directory(game_ / "Cache" / "WL"));

  // A 0 before the first entry, then one step for each of the ten entries. The folder entry and
  // the five passed over are counted too, so the counter reaches the total.
  EXPECT_EQ(extract_steps(), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  for (const auto& event : events_->events_named("client-extract-progress")) EXPECT_EQ(event.payload["totalEntries"], 10);
  const auto progress = events_->events_named("client-download-progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().payload, (json{{"bytesDownloaded", archive.size()}, {"totalBytes", archive.size()}}));
  // The final event is the worker's last.
  EXPECT_EQ(events_->events().back().name, "download-full-client-done");

  // Wow.exe is now in place, which is what makes the same command refuse to run again.
  auto again = start();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "WoW is already installed. Use Update to get patches.");
}

// The default configuration is written only where the archive brought none; here the player must
// get the archive's own text unchanged.
TEST_F(ClientInstall, AnArchiveWithItsOwnConfigWtfKeepsIt) {
  const std::string archive = make_zip({{.name = "WTF/Config.wtf", .data = "SET gxWindow \"1\"\n"}, {.name = "Wow.exe", .data = "MZ"}});
  publish(archive, {{"file", "client/client.zip"}});
  ASSERT_TRUE(start());
  EXPECT_EQ(wait_done(), json::array({true, nullptr}));
  EXPECT_EQ(read_file(game_ / "WTF" / "Config.wtf"), "SET gxWindow \"1\"\n");
}

// No entries is a success, not an error, and the page still gets one unpacking event with the
// counter at 0.
TEST_F(ClientInstall, EmptyArchiveReportsNoneOfNone) {
  publish(make_zip({}), {{"file", "client/client.zip"}});
  ASSERT_TRUE(start());
  EXPECT_EQ(wait_done(), json::array({true, nullptr}));
  EXPECT_EQ(extract_steps(), (std::vector<std::uint64_t>{0}));
}

TEST_F(ClientInstall, DigestMismatchDeletesTheArchiveAndKeepsTheMarker) {
  const std::string archive = make_zip({{.name = "Wow.exe", .data = "MZ"}});
  // Capitals are accepted in a digest, but blanks are not trimmed, and the message repeats the
  // expected text exactly as published, blank included.
  const std::string expected = " " + sha256_of(archive);  // a blank in front never matches
  publish(archive, {{"file", "client/client.zip"}, {"sha256", expected}});
  ASSERT_TRUE(start());
  // A failure carries a third element, the kind by which the page chooses what to tell the player;
  // success has just true and null.
  EXPECT_EQ(wait_done(), json::array({false, "Client zip SHA256 mismatch: expected " + expected + " got " + sha256_of(archive), "damaged"}));
  EXPECT_FALSE(std::filesystem::exists(archive_path()));
  EXPECT_EQ(read_file(marker_path()), "full");
  EXPECT_FALSE(std::filesystem::exists(game_ / "Wow.exe"));
}

TEST_F(ClientInstall, FourConnectionsInstallTheClientAndAWrongDigestDropsTheArchiveWithItsRecord) {
  // The number of connections is read from config.json in the game folder, beside the launcher.
  write_file(game_ / "config.json", json{{"downloadConnections", 4}}.dump());
  const std::string wow = patterned_bytes(6'000'000);
  const std::string archive = make_zip({{.name = "Data/", .data = ""}, {.name = "Wow.exe", .data = wow}});
  // Has the length and the characters of a digest, so it is the comparison that fails and not the
  // form.
  const std::string wrong = std::string(64, 'a');
  publish(archive, {{"file", "client/client.zip"}, {"sizeBytes", archive.size()}, {"sha256", wrong}});
  ASSERT_TRUE(start());
  EXPECT_EQ(wait_done(), json::array({false, "Client zip SHA256 mismatch: expected " + wrong + " got " + sha256_of(archive), "damaged"}));
  EXPECT_FALSE(std::filesystem::exists(archive_path()));
  EXPECT_EQ(read_file(marker_path()), "full");

  publish(archive, {{"file", "client/client.zip"}, {"sizeBytes", archive.size()}, {"sha256", sha256_of(archive)}});
  // A fresh sink, because the old one already holds a final event and the wait would return at
  // once with the first download's failure.
  events_ = std::make_shared<RecordingEventSink>();
  // The log goes on growing across both downloads, so the place where the second begins is noted
  // and the count below starts there.
  const std::size_t before = cdn_.requests().size();
  ASSERT_TRUE(start());
  EXPECT_EQ(wait_done(), json::array({true, nullptr}));
  EXPECT_EQ(read_file(game_ / "Wow.exe"), wow);
  // The segment record must not outlive the archive, or a later download could take segments for
  // present that are no longer on disk.
  EXPECT_FALSE(std::filesystem::exists(archive_path().string() + ".segments"));
  // A one-byte probe, then the five 1 MiB segments of the 6 MB archive, all from the start: the old
  // bytes went.
  const auto lines = cdn_.requests();
  std::size_t ranged = 0;
  for (std::size_t i = before; i < lines.size(); ++i) {
    if (lines[i].find("client.zip") != std::string::npos && lines[i].find(" 206 ") != std::string::npos) ++ranged;
  }
  EXPECT_EQ(ranged, 6u);
  // The events keep their shape: bytes on disk never above the total, and the last one complete.
  const auto progress = events_->events_named("client-download-progress");
  ASSERT_FALSE(progress.empty());
  for (const auto& event : progress) EXPECT_LE(event.payload["bytesDownloaded"], event.payload["totalBytes"]);
  EXPECT_EQ(progress.back().payload, (json{{"bytesDownloaded", archive.size()}, {"totalBytes", archive.size()}}));
}

// Entries are written ahead, under their unpacking names, while the archive still arrives; only
// the digest's check and a directory record describing an entry alike put one into place.
TEST_F(ClientInstall, EntriesWrittenAheadGoIntoPlaceOnlyWhenTheArchiveHolds) {
  // With one connection the archive arrives from front to back, so the first entry is complete
  // long before the rest.
  write_file(game_ / "config.json", json{{"downloadConnections", 1}}.dump());
  const std::string first = patterned_bytes(300'000, 3);
  const std::string rest = patterned_bytes(4'000'000, 4);
  const auto ahead = game_ / "Data" / "sub" / "a.MPQ.frostmarch-unpacking";
  struct Case {
    const char* what;
    std::vector<ZipEntrySpec> entries;
    bool right_digest;
  };
  // The refused archive has to come first: the successful one leaves Wow.exe behind, and any start
  // after it would be turned down as already installed.
  const Case cases[] = {
      {"a wrong digest: nothing written ahead stays, nor the folders made for it",
       {{.name = "Data/sub/a.MPQ", .data = first}, {.name = "Interface/b.lua", .data = rest}, {.name = "Wow.exe", .data = "MZ"}},
       false},
      {"an entry the directory leaves out is not installed under the name of the one it lists",
       {{.name = "Data/sub/a.MPQ", .data = first, .unlisted = true},
        {.name = "Data/sub/a.MPQ", .data = rest},
        {.name = "Wow.exe", .data = "MZ"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(game_ / "Data");
    std::filesystem::remove_all(game_ / "Cache");
    const std::string archive = make_zip(c.entries);
    const std::string digest = c.right_digest ? sha256_of(archive) : std::string(64, 'a');
    publish(archive, {{"file", "client/client.zip"}, {"sizeBytes", archive.size()}, {"sha256", digest}});
    // The first entry has 300,000 bytes, so at 301,000 it has arrived with its header while most
    // of the 4,000,000 bytes after it are still to come. The download is held there until the
    // entry shows up under its unpacking name.
    auto holding = std::make_shared<HoldingSink>(ahead, first.size() + 1000);
    events_ = holding;
    ASSERT_TRUE(start());
    const json done = wait_done();
    // Shows that something really was written ahead; without it the checks below would also pass
    // if nothing had been.
    EXPECT_TRUE(holding->appeared());
    EXPECT_EQ(done[0], c.right_digest);
    EXPECT_FALSE(std::filesystem::exists(ahead));
    if (c.right_digest) {
      // Both entries bear the same name, but the directory lists the second. What was written
      // ahead from the first must not be taken for it.
      EXPECT_EQ(read_file(game_ / "Data" / "sub" / "a.MPQ"), rest);
    } else {
      EXPECT_FALSE(std::filesystem::exists(game_ / "Data"));
      EXPECT_FALSE(std::filesystem::exists(game_ / "Interface"));
    }
  }
}

TEST_F(ClientInstall, CommandRefusalsAndDescriptorFailures) {
  // Installed: nothing is written and the pause flag is left alone.
  write_file(game_ / "wow.exe", "MZ");
  // Raised beforehand so that a refused command that cleared it would be noticed. An accepted
  // command does clear it, as the next start shows.
  state_->pause_flag->store(true);
  auto installed = start();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "WoW is already installed. Use Update to get patches.");
  EXPECT_FALSE(std::filesystem::exists(marker_path()));
  EXPECT_TRUE(state_->pause_flag->load());
  std::filesystem::remove(game_ / "wow.exe");

  // The test kind asks for client-test.json, which was not published. By then the marker is
  // written and the flag cleared, so both have changed although the command fails.
  auto missing = start(DownloadKind::Test);
  ASSERT_FALSE(missing);
  const std::string url = cdn_.base_url() + "/client/client-test.json";
  EXPECT_EQ(missing.error(), "Client manifest not found (404). Add " + url +
                                 " to your CDN (see MINIO_SETUP.md). Error: 404 Not Found " + url);
  EXPECT_EQ(read_file(marker_path()), "test");
  EXPECT_FALSE(state_->pause_flag->load());

  // Valid JSON without the field that names the archive. The marker changes from "test" to "full"
  // because this start is of the other kind.
  cdn_.put("client/client.json", R"({"sizeBytes": 5})");
  auto unreadable = start();
  ASSERT_FALSE(unreadable);
  EXPECT_NE(unreadable.error().find("missing field `file`"), std::string::npos) << unreadable.error();
  EXPECT_EQ(read_file(marker_path()), "full");
  // Failures up to the descriptor are returned by the command itself; events begin with the
  // worker, which was not started here.
  EXPECT_TRUE(events_->events().empty());
}

TEST_F(ClientInstall, FoldersThatCannotBeFoundOrMadeFailTheCommand) {
  platform_.exe_path = make_error("executable path unavailable");
  auto unlocated = start();
  ASSERT_FALSE(unlocated);
  EXPECT_EQ(unlocated.error(), "executable path unavailable");

  platform_.exe_path = game_ / "launcher";
  // A plain file takes the name of the folder to be made, which fails for any user, root included,
  // unlike a folder without write permission.
  write_file(game_ / "Cache", "a file where a folder should be");
  auto blocked = start();
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), "Not a directory: cannot create the folder " + (game_ / "Cache" / "WL").string());
  // The message names the folder that was wanted, the place names the file the player would have
  // to move.
  EXPECT_EQ(blocked.failure().place, (game_ / "Cache").string());  // what stands in the way
  std::filesystem::remove(game_ / "Cache");
  // A slot still held by the failed command would make this reservation fail, and with it every
  // later download in this process.
  EXPECT_TRUE(workers_.reserve(JobKind::ClientDownload, "busy", game_));  // the download slot was given back
}

// The worker's last step fails after the client has been unpacked. The download is reported as
// failed, yet the game stays and the archive and marker are gone, since unpacking them again would
// not help.
TEST_F(ClientInstall, ConfigWtfFailureAfterUnpackingIsReported) {
  // A file named WTF leaves no room for WTF/Config.wtf.
  publish(make_zip({{.name = "Wow.exe", .data = "MZ"}, {.name = "WTF", .data = "not a folder"}}), {{"file", "client/client.zip"}});
  ASSERT_TRUE(start());
  const json done = wait_done();
  EXPECT_EQ(done[0], false);
  EXPECT_TRUE(done[1].is_string());
  EXPECT_TRUE(std::filesystem::exists(game_ / "Wow.exe"));
  EXPECT_FALSE(std::filesystem::exists(archive_path()));
  EXPECT_FALSE(std::filesystem::exists(marker_path()));
}

TEST_F(ClientInstall, CompleteArchiveOnDiskIsNotFetchedAgain) {
  const std::string archive = make_zip({{.name = "Wow.exe", .data = "MZ"}});
  publish(archive, {{"file", "client/client.zip"}, {"sizeBytes", archive.size()}, {"sha256", sha256_of(archive)}});
  // Put there without a marker: an archive of the announced length is used all the same.
  write_file(archive_path(), archive);
  ASSERT_TRUE(start());
  EXPECT_EQ(wait_done(), json::array({true, nullptr}));
  EXPECT_EQ(archive_requests(), 0u);
  // Progress tells of a transfer, and there was none.
  EXPECT_TRUE(events_->events_named("client-download-progress").empty());
  EXPECT_TRUE(std::filesystem::exists(game_ / "Wow.exe"));
}

TEST_F(ClientInstall, CompleteArchiveWithoutAUsableSizeIsAskedFromItsEndAndInstalled) {
  const std::string archive = make_zip({{.name = "Wow.exe", .data = "MZ"}});
  // The null value leaves sizeBytes out of the descriptor, the 0 puts it in; neither tells how
  // long the archive is.
  for (const json& size : {json(), json(0)}) {
    // Clears the Wow.exe of the round before, which would have the next start refused.
    std::filesystem::remove_all(game_);
    events_ = std::make_shared<RecordingEventSink>();
    json descriptor = {{"file", "client/client.zip"}, {"sha256", sha256_of(archive)}};
    if (!size.is_null()) descriptor["sizeBytes"] = size;
    publish(archive, descriptor);
    write_file(archive_path(), archive);
    ASSERT_TRUE(start()) << size;
    // The server's 416 names the archive's own size: it is complete, verified and unpacked.
    EXPECT_EQ(wait_done(), json::array({true, nullptr})) << size;
    EXPECT_EQ(read_file(game_ / "Wow.exe"), "MZ");
    // The request began at the end of the file on disk, where the server has nothing more to send.
    // A 416 must here be read as completion and not as a failed download.
    EXPECT_NE(cdn_.requests().back().find("\" 416 "), std::string::npos) << cdn_.requests().back();
  }
}

// Bytes on disk beyond the published length cannot be the beginning of this archive. No digest is
// published, so the length alone has to give the leftover away, first through the server's answer
// and then through the descriptor.
TEST_F(ClientInstall, ACachedArchiveLongerThanTheCdnsIsFetchedAgain) {
  const std::string archive = make_zip({{.name = "Wow.exe", .data = "MZ"}});
  for (const bool size_known : {false, true}) {
    std::filesystem::remove_all(game_);
    events_ = std::make_shared<RecordingEventSink>();
    json descriptor = {{"file", "client/client.zip"}};
    if (size_known) descriptor["sizeBytes"] = archive.size();
    publish(archive, descriptor);
    // The front part is the right archive and 27 bytes follow it.
    write_file(archive_path(), archive + "bytes of some other archive");
    ASSERT_TRUE(start()) << size_known;
    EXPECT_EQ(wait_done(), json::array({true, nullptr})) << size_known;
    EXPECT_EQ(read_file(game_ / "Wow.exe"), "MZ") << size_known;
  }
}

TEST_F(ClientInstall, ASizeNoFileCanHaveIsRefusedBeforeAnythingIsSummedOrFetched) {
  // The value is 2^63, one more than the largest signed 64-bit number, 9223372036854775807. It
  // still fits an unsigned field, so parsing accepts it and a check of its own has to refuse it
  // before it enters any sum.
  cdn_.put("client/client.json", R"({"file": "client/client.zip", "sizeBytes": 9223372036854775808})");
  auto refused = start();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The client descriptor gives the archive a size of 9223372036854775808 bytes, more than a "
                             "file can hold; the realm's CDN needs fixing.");
  EXPECT_EQ(archive_requests(), 0u);
}

// A size of 0 means unknown. Taken literally, a missing archive would already count as complete
// and would not be fetched.
TEST_F(ClientInstall, SizeZeroStillFetchesTheArchive) {
  const std::string archive = make_zip({{.name = "Wow.exe", .data = "MZ"}});
  publish(archive, {{"file", "client/client.zip"}, {"sizeBytes", 0}});
  ASSERT_TRUE(start());
  EXPECT_EQ(wait_done(), json::array({true, nullptr}));
  EXPECT_EQ(archive_requests(), 1u);
  EXPECT_EQ(read_file(game_ / "Wow.exe"), "MZ");
}

TEST_F(ClientInstall, PauseKeepsTheBytesAndTheNextCommandResumesThem) {
  const std::string wow = patterned_bytes(3'000'000);
  const std::string archive = make_zip({{.name = "Wow.exe", .data = wow}});
  publish(archive, {{"file", "client/client.zip"}, {"sizeBytes", archive.size()}, {"sha256", sha256_of(archive)}});
  // The archive is a little over 3,000,000 bytes long, so a pause at 1,000,000 falls well inside
  // the transfer.
  events_ = std::make_shared<PausingSink>(state_, 1'000'000);
  ASSERT_TRUE(start());
  EXPECT_EQ(wait_done(), json::array({false, "Paused by user", "paused"}));
  const auto kept = std::filesystem::file_size(archive_path());
  EXPECT_GE(kept, 1'000'000u);
  EXPECT_LT(kept, archive.size());
  // What was kept must be an exact beginning of the archive, because the resumed transfer appends
  // to it.
  EXPECT_EQ(read_file(archive_path()), archive.substr(0, kept));
  EXPECT_EQ(read_file(marker_path()), "full");

  // The plain sink is needed here: the file already has more than 1,000,000 bytes, so the pausing
  // one would stop the resumed download at its first progress.
  events_ = std::make_shared<RecordingEventSink>();
  ASSERT_TRUE(start());  // clears the flag
  EXPECT_EQ(wait_done(), json::array({true, nullptr}));
  EXPECT_EQ(read_file(game_ / "Wow.exe"), wow);
  const auto lines = cdn_.requests();
  // The range starts at the first byte not yet on disk. With 1,048,576 bytes kept, for example,
  // the log shows "bytes=1048576-".
  EXPECT_NE(lines.back().find("\"bytes=" + std::to_string(kept) + "-\""), std::string::npos) << lines.back();
  // The resumed download announces the bytes already there before the first read.
  EXPECT_EQ(events_->events_named("client-download-progress").front().payload,
            (json{{"bytesDownloaded", kept}, {"totalBytes", archive.size()}}));
}

// The marker says "full" while the test client is asked for. Resuming would join the beginning of
// one archive to the end of another, so the old bytes have to go and the transfer starts at 0.
TEST_F(ClientInstall, PartialArchiveOfTheOtherKindIsDiscarded) {
  const std::string archive = make_zip({{.name = "Wow.exe", .data = "test client"}});
  publish(archive, {{"file", "client/client.zip"}, {"sha256", sha256_of(archive)}}, "client/client-test.json");
  write_file(archive_path(), "bytes of the full client");
  write_file(marker_path(), "full");
  ASSERT_TRUE(start(DownloadKind::Test));
  EXPECT_EQ(wait_done(), json::array({true, nullptr}));
  EXPECT_EQ(read_file(game_ / "Wow.exe"), "test client");
  EXPECT_NE(cdn_.requests().back().find("\"-\""), std::string::npos);  // no Range
}

// Fetching again mends a damaged archive, so that one is deleted. An encrypted entry or an
// impossible name would come back unchanged, so the archive stays and the player is sent to the
// server's staff.
TEST_F(ClientInstall, UnpackingFailuresSayWhatToDoAndRemoveOnlyADamagedArchive) {
  struct Case {
    const char* what;
    std::string archive;
    const char* text;      // the reader's text the message starts with
    const char* advice;    // the next step it names
    const char* kind;      // the kind the page tells the player by
    bool archive_kept;     // only an archive that fetching again cannot mend stays
    const char* written;   // an entry written before the failure, or null
  };
  std::string truncated = make_zip({{.name = "Wow.exe", .data = "MZ"}});
  // Takes away part of the record that closes a ZIP file. The reader looks for it first, so it
  // fails before it knows of any entry, and nothing is unpacked.
  truncated.resize(truncated.size() - 10);
  // Every name in it short enough, the whole path longer than the system takes (4096 bytes on Linux).
  std::string too_deep = "Data/";
  // 22 folders of 190 characters and a slash make 4,202 characters, past the 4,096 the system
  // takes for a path, while each name alone stays within the usual 255.
  for (int i = 0; i < 22; ++i) too_deep += std::string(190, 'n') + "/";
  const Case cases[] = {
      {"encrypted", make_zip({{.name = "Data/a.txt", .data = "a"}, {.name = "Data/b.txt", .data = "b", .encrypted = true}}),
       "unsupported Zip archive: Password required to decrypt file (unpacking Data/b.txt)", "tell the server's staff",
       "server-fault", true, "Data/a.txt"},
      {"truncated", truncated, "invalid Zip archive: Could not find central directory end", "start the download again",
       "damaged", false, nullptr},
      {"bad crc", make_zip({{.name = "Data/a.txt", .data = "a"}, {.name = "Data/b.txt", .data = "MZ", .method = 8, .crc = 7}}),
       "Invalid checksum (unpacking Data/b.txt)", "start the download again", "damaged", false, "Data/a.txt"},
      {"a name the file system cannot hold",
       make_zip({{.name = "Data/a.txt", .data = "a"}, {.name = too_deep + "b.txt", .data = "n"}}),
       "File name too long (unpacking Data/nnn", "the archive is at fault, not your disk", "server-fault", true, "Data/a.txt"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(game_);
    // Data/a.txt from the round before must not pass for one written in this round.
    std::filesystem::create_directories(game_);
    events_ = std::make_shared<RecordingEventSink>();
    publish(c.archive, {{"file", "client/client.zip"}});
    ASSERT_TRUE(start()) << c.what;
    const json done = wait_done();
    EXPECT_EQ(done[0], false) << c.what;
    const std::string text = done[1];
    // Searching backwards from position 0 can only match at the very beginning, so this compares
    // to 0 when the text starts with the expected words.
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    EXPECT_NE(text.find(c.advice), std::string::npos) << text;
    EXPECT_EQ(done[2], c.kind) << text;
    EXPECT_EQ(text.find("disk space"), std::string::npos) << text;
    EXPECT_EQ(std::filesystem::exists(archive_path()), c.archive_kept) << c.what;
    // The marker stays after every failure to unpack, whether or not the archive was deleted.
    EXPECT_TRUE(std::filesystem::exists(marker_path())) << c.what;
    EXPECT_FALSE(std::filesystem::exists(game_ / "Data" / "b.txt")) << c.what;
    // The failed entry must not be left under its unpacking name either; entries finished before
    // it stay under their real names.
    EXPECT_FALSE(std::filesystem::exists(game_ / "Data" / "b.txt.frostmarch-unpacking")) << c.what;
    if (c.written) {
      EXPECT_TRUE(std::filesystem::exists(game_ / c.written)) << c.what;
    }
  }
}

TEST_F(ClientInstall, NamesNotEverySystemKeepsAsWrittenAreRefusedBeforeAnythingIsUnpacked) {
  struct Case {
    std::vector<std::string> names;  // after Data/a.txt, before Wow.exe
    std::string refused;              // the entry the text names, and why
  };
  // Longer than the 255 bytes that common file systems allow for one name.
  const std::string long_name(300, 'n');
  // Device names are refused in either case, with an extension, and in a subfolder. A colon is
  // refused wherever it stands in the path, unlike an entry that starts with a drive, which is
  // passed over. The last case needs two entries, since each name is fine by itself.
  const Case cases[] = {
      {{"CON"}, "the entry \"CON\": \"CON\" is a name Windows keeps for a device"},
      {{"NUL"}, "the entry \"NUL\": \"NUL\" is a name Windows keeps for a device"},
      {{"aux.txt"}, "the entry \"aux.txt\": \"aux.txt\" is a name Windows keeps for a device"},
      {{"Data/com1.MPQ"}, "the entry \"Data/com1.MPQ\": \"com1.MPQ\" is a name Windows keeps for a device"},
      {{"Data/lpt1"}, "the entry \"Data/lpt1\": \"lpt1\" is a name Windows keeps for a device"},
      {{"Data/trail."}, "the entry \"Data/trail.\": \"trail.\" ends with a dot"},
      {{"Data/trail "}, "the entry \"Data/trail \": \"trail \" ends with a blank"},
      {{"Data/x.MPQ:stream"}, "the entry \"Data/x.MPQ:stream\": \"x.MPQ:stream\" holds ':'"},
      {{"Wow.exe:zone"}, "the entry \"Wow.exe:zone\": \"Wow.exe:zone\" holds ':'"},
      {{"./C:/Windows/evil.dll"}, "the entry \"./C:/Windows/evil.dll\": \"C:\" holds ':'"},
      {{"x/C:/evil.dll"}, "the entry \"x/C:/evil.dll\": \"C:\" holds ':'"},
      {{"Data/" + long_name}, "the entry \"Data/" + long_name + "\": a name in it is 300 bytes long"},
      {{"Data/a.MPQ", "data/A.mpq"},
       "the entry \"data/A.mpq\" names the same file as the entry \"Data/a.MPQ\" on Windows"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(game_);
    std::filesystem::create_directories(game_);
    events_ = std::make_shared<RecordingEventSink>();
    // A harmless entry comes first: if names were checked one by one during unpacking, it would
    // already be on disk when the bad one was reached.
    std::vector<ZipEntrySpec> entries = {{.name = "Data/a.txt", .data = "a"}};
    for (const auto& name : c.names) entries.push_back({.name = name, .data = "bytes of " + name});
    entries.push_back({.name = "Wow.exe", .data = "MZ"});
    publish(make_zip(entries), {{"file", "client/client.zip"}});
    ASSERT_TRUE(start()) << c.refused;
    const json done = wait_done();
    EXPECT_EQ(done[0], false) << c.refused;
    const std::string text = done[1];
    EXPECT_EQ(text.rfind("The server's client archive cannot be installed: " + c.refused, 0), 0u) << text;
    EXPECT_NE(text.find("the archive is at fault, not your disk, so trying again will not help. Please tell the "
                        "server's staff."), std::string::npos) << text;
    EXPECT_EQ(text.find("disk space"), std::string::npos) << text;
    // Nothing unpacked: the game folder holds only the download, kept as a fault of its bytes is not.
    std::vector<std::string> present;
    for (const auto& item : std::filesystem::directory_iterator(game_)) present.push_back(item.path().filename().string());
    // Cache holds the archive and the marker. Any other name here would come from an entry that
    // was unpacked in spite of the refusal.
    EXPECT_EQ(present, std::vector<std::string>{"Cache"}) << c.refused;
    EXPECT_TRUE(std::filesystem::exists(archive_path())) << c.refused;
    // Not even the opening step with the counter at 0 is sent, so the names are checked before
    // unpacking begins.
    EXPECT_EQ(events_->events_named("client-extract-progress").size(), 0u) << c.refused;
  }
}

TEST_F(ClientInstall, WowExeIsUnpackedLastAndTheMarkerGoesOnlyAtTheEnd) {
  publish(make_zip({{.name = "wow.EXE", .data = "MZ"}, {.name = "Data/a.txt", .data = "a"}, {.name = "Data/b.txt", .data = "b"}}),
          {{"file", "client/client.zip"}});
  // Records, at every unpacking step, whether Wow.exe and the marker are on disk.
  struct Watcher : RecordingEventSink {
    std::filesystem::path game;
    std::vector<std::pair<bool, bool>> seen;
    bool deliver(std::string_view name, const json& payload) override {
      if (name == "client-extract-progress") {
        // Looks for the name as the archive spells it, since the entry is unpacked under that
        // spelling.
        seen.emplace_back(std::filesystem::exists(game / "wow.EXE"),
                          std::filesystem::exists(game / "Cache" / "WL" / "client.zip.manifest"));
      }
      return RecordingEventSink::deliver(name, payload);
    }
  };
  auto watcher = std::make_shared<Watcher>();
  watcher->game = game_;
  events_ = watcher;
  ASSERT_TRUE(start());
  EXPECT_EQ(wait_done(), json::array({true, nullptr}));
  // One pair for the opening step and one after each of the three entries. Wow.exe comes first in
  // the archive but shows up only in the last pair. The marker is still there in that pair and
  // goes afterwards, so a stop at any step leaves a folder known to be unfinished.
  const std::vector<std::pair<bool, bool>> expected = {{false, true}, {false, true}, {false, true}, {true, true}};
  EXPECT_EQ(watcher->seen, expected);
  EXPECT_FALSE(std::filesystem::exists(marker_path()));
}

TEST_F(ClientInstall, AnUnfinishedInstallWithoutWowExeIsFinishedByTheNextDownload) {
  // What an interrupted unpacking left: a file under its real name (unpacked entries are whole),
  // the complete archive and the marker; Wow.exe, unpacked last, is not there yet.
  const std::string archive = make_zip({{.name = "Wow.exe", .data = "MZ new"}, {.name = "Data/a.MPQ", .data = "all of a"}});
  publish(archive, {{"file", "client/client.zip"}, {"sizeBytes", archive.size()}, {"sha256", sha256_of(archive)}});
  write_file(game_ / "Data" / "a.MPQ", "all of a");
  write_file(archive_path(), archive);
  write_file(marker_path(), "full");

  // Until Wow.exe is there the game cannot be started, although data files and a complete archive
  // are present.
  auto launched = launch_wow(platform_);
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(), "Wow.exe not found in game directory.");

  ASSERT_TRUE(start());
  EXPECT_EQ(wait_done(), json::array({true, nullptr}));
  // The archive on disk has the announced length, so finishing the installation needs nothing more
  // than the descriptor from the CDN.
  EXPECT_EQ(archive_requests(), 0u);
  EXPECT_EQ(read_file(game_ / "Wow.exe"), "MZ new");
  EXPECT_FALSE(std::filesystem::exists(marker_path()));
  EXPECT_FALSE(std::filesystem::exists(archive_path()));
}

// Entry names without any ".." can still lead out through links that already lie in the game
// folder. One case goes through a linked folder, the other through a link in place of the file
// itself; either must fail the installation.
TEST_F(ClientInstall, NeverWritesThroughALinkThatLeadsOutside) {
  const auto outside = dir_.path() / "outside";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directories(game_ / "Data");
  std::filesystem::create_directory_symlink(outside, game_ / "Data" / "Linked");
  // The target does not exist, so the link dangles. Opening it for writing would create target.txt
  // outside the game folder.
  std::filesystem::create_symlink(outside / "target.txt", game_ / "Data" / "file-link.txt");
  for (const char* name : {"Data/Linked/sub/x.txt", "Data/file-link.txt"}) {
    // Removes an archive left by the first round. The descriptor gives neither size nor digest, so
    // the second round could otherwise go on from the wrong bytes.
    std::filesystem::remove(archive_path());
    events_ = std::make_shared<RecordingEventSink>();
    publish(make_zip({{.name = name, .data = "payload"}}), {{"file", "client/client.zip"}});
    ASSERT_TRUE(start());
    const json done = wait_done();
    EXPECT_EQ(done[0], false) << name;
    EXPECT_NE(done[1].get<std::string>().find("outside the game folder"), std::string::npos) << done[1];
  }
  // Also covers folders: "sub" must not have been made through the link before the entry was
  // refused.
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

// Uses the scripted server instead of nginx because the first transfer has to be still running
// when the second command comes.
TEST(ClientDownloadConcurrency, ASecondDownloadIsRefusedWhileOneRuns) {
  FaultServer server;
  const std::string archive = make_zip({{.name = "Wow.exe", .data = "MZ"}});
  server.put("/wow-updates/client/client.json", json{{"file", "client/client.zip"}}.dump());
  server.put("/wow-updates/client/client.zip", archive);
  TempFolder dir;
  FakePlatform platform;
  platform.exe_path = dir.path() / "launcher";
  platform.env["WOW_LAUNCHER_CDN"] = server.base_url() + "/wow-updates";
  auto events = std::make_shared<RecordingEventSink>();
  auto state = std::make_shared<AppState>();
  // Declared after everything its jobs use, so that it is destroyed first.
  Workers workers(platform, state);
  CommandContext context{platform, events, state, workers};
  const auto commands = client_download_commands(prepare_game_client, {});

  // One step for each request in order: the descriptor is served normally, the archive stops after
  // 10 bytes for 1.5 seconds. The second command falls into that gap.
  server.script({{}, {.stall_after = 10, .stall_for = std::chrono::milliseconds(1500)}});
  ASSERT_TRUE(call_command(commands, names::command::kDownloadFullClient, context));
  // Asks for the other kind, which shows that both commands share one slot; they also share the
  // archive's path on disk.
  auto second = call_command(commands, names::command::kDownloadTestClient, context);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "A client download is already running. Wait for it to finish or pause it first.");
  auto done = events->wait_for("download-full-client-done", std::chrono::seconds(30));
  ASSERT_TRUE(done);
  // The refused command must not have disturbed the running download, for instance by rewriting
  // its marker to "test".
  EXPECT_EQ(done->payload, json::array({true, nullptr}));
  EXPECT_EQ(read_file(dir.path() / "Cache" / "WL" / "client.zip.manifest"), "");  // removed after success
  EXPECT_TRUE(workers.reserve(JobKind::ClientDownload, "busy", dir.path()));  // the download slot was given back
}

}  // namespace
}  // namespace frostmarch
