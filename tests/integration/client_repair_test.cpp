// Verify and repair of an installed client against the client archive on the CDN: damaged,
// truncated and missing files come back byte-identical, files the player added and files a patch
// replaced stay as they are, and the CDN is asked only for the archive's tail, the rest of its
// central directory and the damaged entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <thread>

#include "archive/zip_archive.hpp"
#include "support/cli_process.hpp"
#include "support/cli_runner.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "support/zip_writer.hpp"

namespace frostmarch {
namespace {

using namespace frostmarch::testing;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr const char* kArchivePath = "/wow-updates/client/client.zip";

struct ArchiveShape {
  const char* label;
  bool zip64 = false;
  std::size_t small_files = 0;  // many entries make a central directory longer than the archive's tail
};

std::vector<ZipEntrySpec> client_entries(const ArchiveShape& shape) {
  std::vector<ZipEntrySpec> entries = {
      {.name = "Wow.exe", .data = "MZ" + patterned_bytes(kMiB, 9)},
      {.name = "Data/", .data = ""},
      {.name = "Data/common.MPQ", .data = patterned_bytes(3 * kMiB, 1), .method = 8},
      {.name = "Data/expansion.MPQ", .data = patterned_bytes(3 * kMiB, 2)},
      {.name = "Data/enUS/locale-enUS.MPQ", .data = patterned_bytes(2 * kMiB, 3), .method = 93},
      {.name = "Data/patch.MPQ", .data = patterned_bytes(kMiB, 4)},
  };
  for (std::size_t i = 0; i < shape.small_files; ++i) {
    entries.push_back({.name = "Interface/FrameXML/part-" + std::to_string(i) + "-with-a-rather-long-name.xml",
                       .data = patterned_bytes(64, static_cast<std::uint32_t>(i + 100))});
  }
  return entries;
}

// "bytes=B-E" of each request for the archive, in order.
std::vector<std::string> archive_ranges(const std::vector<std::string>& log_lines) {
  static const std::regex line(R"re("GET ([^ ]+) HTTP/[0-9.]+" (\d+) (\d+) "([^"]*)")re");
  std::vector<std::string> ranges;
  for (const auto& text : log_lines) {
    std::smatch match;
    if (std::regex_search(text, match, line) && match[1] == kArchivePath) ranges.push_back(match[4]);
  }
  return ranges;
}

// An installed client (every entry in place, as an installation leaves it) and its archive on the CDN.
class InstalledClient {
 public:
  explicit InstalledClient(const ArchiveShape& shape, const std::string& limit_rate = "")
      : cdn_(limit_rate), entries_(client_entries(shape)), archive_(make_zip(entries_, {.zip64 = shape.zip64})) {
    ::setenv("WOW_LAUNCHER_CDN", cdn_.base_url().c_str(), 1);
    cdn_.put("client/client.zip", archive_);
    cdn_.put("client/client.json", json{{"file", "/client/client.zip"}, {"sizeBytes", archive_.size()}}.dump());
    for (const auto& entry : entries_) {
      if (entry.name.back() == '/') {
        fs::create_directories(game_ / entry.name);
      } else {
        write_file(game_ / entry.name, entry.data);
      }
    }
    write_file(dir_.path() / "archive.zip", archive_);
  }
  ~InstalledClient() { ::unsetenv("WOW_LAUNCHER_CDN"); }

  CliRun run_repair() const {
    return run_cli({"--game-dir", game_.string(), "repair_client"}, {.env = {{"WOW_LAUNCHER_CDN", cdn_.base_url()}}});
  }

  const std::string& data_of(const std::string& name) const {
    return std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.name == name; })->data;
  }

  // The named entry's local header and data in the archive.
  zip::EntryExtent extent_of(const std::string& name) const {
    auto archive = zip::Archive::open(dir_.path() / "archive.zip");
    for (std::size_t i = 0; i < archive->size(); ++i) {
      if (archive->entry(i).name == name) return archive->extent(i);
    }
    ADD_FAILURE() << "no entry " << name;
    return {};
  }

  // The Range value the repair sends for the named entry.
  std::string range_of(const std::string& name) const {
    const auto extent = extent_of(name);
    return "bytes=" + std::to_string(extent.begin) + "-" + std::to_string(extent.end - 1);
  }

  // Where the bytes the repair's record holds from `offset` on end (0 when it holds none there).
  std::uint64_t recorded_from(std::uint64_t offset) const {
    const json record = json::parse(read_file(game_ / "Cache" / "WL" / "client-repair.zip.json"), nullptr, false);
    if (!record.is_object()) return 0;
    for (const auto& span : record.value("held", json::array())) {
      if (span[0] <= offset && offset < span[1]) return span[1];
    }
    return 0;
  }

  // The tail, and the head of the central directory when the tail does not hold all of it.
  std::vector<std::string> directory_ranges() const {
    std::vector<std::string> ranges = {"bytes=-" + std::to_string(zip::kEndRecordsMaxBytes)};
    const auto start = zip::central_directory_start(dir_.path() / "archive.zip");
    const std::uint64_t tail_start = archive_.size() - std::min<std::uint64_t>(archive_.size(), zip::kEndRecordsMaxBytes);
    if (*start < tail_start) ranges.push_back("bytes=" + std::to_string(*start) + "-" + std::to_string(tail_start - 1));
    return ranges;
  }

  // The archive's Range values in the requests logged since `first`.
  std::vector<std::string> ranges_since(std::size_t first) const {
    const auto log = cdn_.requests();
    return archive_ranges({log.begin() + static_cast<std::ptrdiff_t>(std::min(first, log.size())), log.end()});
  }

  NginxCdn cdn_;
  TempFolder dir_;
  fs::path game_ = dir_.path() / "game";
  std::vector<ZipEntrySpec> entries_;
  std::string archive_;
};

class ClientRepair : public ::testing::TestWithParam<ArchiveShape>, public InstalledClient {
 protected:
  ClientRepair() : InstalledClient(GetParam()) {}
};

TEST_P(ClientRepair, RestoresDamagedFilesFetchingOnlyTheDirectoryAndThoseEntries) {
  // One byte changed, a file cut short, a file gone; the player's own files beside them.
  std::string changed = data_of("Data/common.MPQ");
  changed[changed.size() / 2] ^= 0x20;
  write_file(game_ / "Data/common.MPQ", changed);
  write_file(game_ / "Data/expansion.MPQ", data_of("Data/expansion.MPQ").substr(0, kMiB));
  fs::remove(game_ / "Data/enUS/locale-enUS.MPQ");
  write_file(game_ / "Interface/AddOns/Mine/Mine.lua", "print('mine')");
  write_file(game_ / "Data/patch-enUS-Z.MPQ", "a patch of the player's");
  // A patch release replaced Data/patch.MPQ; the archive's older copy must not come back.
  write_file(game_ / "Data/patch.MPQ", "patched");
  write_file(game_ / "manifest.json", R"({"version":"12","last_update":"","files":{"client/Data/patch.MPQ":"ok"}})");
  // The patch list states Data/patch.MPQ as it is, and another patch file that the realm has since
  // changed on the CDN: the repair leaves that one to "Update game" and says so.
  write_file(game_ / "Data/patch-2.MPQ", "old");
  cdn_.put("version.json", R"({"versions":[{"version":"12","files":[{"name":"client/Data/patch.MPQ","size":7,"sha256":")" +
                               sha256_of("patched") + R"("},{"name":"client/Data/patch-2.MPQ","size":3,"sha256":")" +
                               sha256_of("new") + R"("}]}]})");
  const std::size_t logged_before = cdn_.requests().size();

  const CliRun run = run_repair();
  ASSERT_FALSE(run.lines.empty()) << run.err;
  EXPECT_EQ(run.lines.back()["event"], "repair-client-done") << run.out;
  const json report = run.lines.back()["payload"];
  ASSERT_EQ(report[0], true) << run.out;
  EXPECT_EQ(report[1]["repairedFiles"], json({"Data/common.MPQ", "Data/expansion.MPQ", "Data/enUS/locale-enUS.MPQ"}));
  EXPECT_EQ(report[1]["patchedFiles"], json({"Data/patch.MPQ"}));
  EXPECT_EQ(report[1]["patchFilesDue"], json({"client/Data/patch-2.MPQ"}));
  EXPECT_EQ(report[1]["checkedFiles"], entries_.size() - 2);  // the folder and the patched file are not checked

  for (const auto& entry : entries_) {
    if (entry.name.back() != '/' && entry.name != "Data/patch.MPQ") {
      EXPECT_EQ(read_file(game_ / entry.name), entry.data) << entry.name;
    }
  }
  EXPECT_EQ(read_file(game_ / "Data/patch.MPQ"), "patched");
  EXPECT_EQ(read_file(game_ / "Interface/AddOns/Mine/Mine.lua"), "print('mine')");
  EXPECT_EQ(read_file(game_ / "Data/patch-enUS-Z.MPQ"), "a patch of the player's");
  EXPECT_FALSE(fs::exists(game_ / "Cache" / "WL" / "client-repair.zip"));
  EXPECT_FALSE(fs::exists(game_ / "Cache" / "WL" / "client-repair.zip.json"));
  for (const auto& item : fs::recursive_directory_iterator(game_)) {
    EXPECT_EQ(item.path().string().find(".frostmarch-unpacking"), std::string::npos) << item.path();
  }

  std::vector<std::string> expected = directory_ranges();
  for (const char* name : {"Data/common.MPQ", "Data/expansion.MPQ", "Data/enUS/locale-enUS.MPQ"}) {
    expected.push_back(range_of(name));
  }
  EXPECT_EQ(ranges_since(logged_before), expected);
  const std::size_t logged_after = cdn_.requests().size();

  // Nothing is damaged any more: the next run reads the directory and fetches nothing else.
  const CliRun again = run_repair();
  ASSERT_FALSE(again.lines.empty()) << again.err;
  EXPECT_EQ(again.lines.back()["payload"][1]["repairedFiles"], json::array()) << again.out;
  EXPECT_EQ(ranges_since(logged_after), directory_ranges());
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClientRepair,
                         ::testing::Values(ArchiveShape{"plain"}, ArchiveShape{"zip64", true},
                                           ArchiveShape{"long_directory", false, 1200}),
                         [](const auto& info) { return std::string(info.param.label); });

const std::vector<std::string> kLost = {"Data/common.MPQ", "Data/expansion.MPQ", "Data/enUS/locale-enUS.MPQ"};

// Three files gone; a repair is killed once part of the second one's bytes are recorded. Returns
// where the recorded bytes of the second file end.
std::uint64_t kill_repair_during_second_file(const InstalledClient& client) {
  for (const auto& name : kLost) fs::remove(client.game_ / name);
  const zip::EntryExtent second = client.extent_of(kLost[1]);
  std::uint64_t recorded = 0;
  CliProcess first({"--game-dir", client.game_.string(), "repair_client"});
  while (auto line = first.next_line()) {
    const json& payload = (*line)["payload"];
    if (line->value("event", "") == "client-repair-progress" && payload["phase"] == "repairing" &&
        payload["currentEntry"] == 1) {
      break;
    }
  }
  for (int i = 0; i < 2000 && recorded <= second.begin; ++i) {
    recorded = client.recorded_from(second.begin);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  first.kill();
  first.wait();
  EXPECT_GT(recorded, second.begin);
  EXPECT_LT(recorded, second.end);
  EXPECT_EQ(read_file(client.game_ / kLost[0]), client.data_of(kLost[0]));
  EXPECT_FALSE(fs::exists(client.game_ / kLost[1]));
  return recorded;
}

// Over a slow CDN the repair's events count the bytes fetched within each file, so the page can
// show a bar, sizes, speed and time left while one large file comes in; the counts only grow and
// end at the damaged files' share of the archive.
TEST(ClientRepairProgress, EventsCountTheBytesFetchedWithinEachFile) {
  InstalledClient client({"plain"}, "2m");
  std::uint64_t expected_total = 0;
  for (const auto& name : kLost) {
    fs::remove(client.game_ / name);
    const auto extent = client.extent_of(name);
    expected_total += extent.end - extent.begin;
  }
  const CliRun run = client.run_repair();
  ASSERT_FALSE(run.lines.empty()) << run.err;
  EXPECT_EQ(run.lines.back()["payload"][0], true) << run.out;

  std::uint64_t last = 0;
  std::map<std::uint64_t, std::size_t> counts_within_file;  // currentEntry → distinct byte counts seen
  for (const json& line : run.lines) {
    if (line.value("event", "") != "client-repair-progress" || line["payload"]["phase"] != "repairing") continue;
    const json& payload = line["payload"];
    ASSERT_TRUE(payload.contains("bytesDownloaded") && payload.contains("totalBytes")) << payload;
    ASSERT_TRUE(payload.contains("fileName") && payload.contains("currentEntry")) << payload;
    EXPECT_EQ(payload["totalBytes"], expected_total) << payload;
    const auto bytes = payload["bytesDownloaded"].get<std::uint64_t>();
    EXPECT_GE(bytes, last) << payload;
    if (bytes != last) ++counts_within_file[payload["currentEntry"].get<std::uint64_t>()];
    last = bytes;
  }
  EXPECT_EQ(last, expected_total);
  for (std::uint64_t entry = 0; entry < kLost.size(); ++entry) EXPECT_GT(counts_within_file[entry], 2u) << entry;
}

// A repair killed part-way keeps the files it put in place and the bytes it recorded, and the next
// one fetches only the rest.
TEST(ClientRepairInterrupted, AKilledRepairIsFinishedByTheNextOne) {
  InstalledClient client({"plain"}, "4m");
  const std::uint64_t recorded = kill_repair_during_second_file(client);
  const std::size_t logged_before = client.cdn_.requests().size();

  const CliRun run = client.run_repair();
  ASSERT_FALSE(run.lines.empty()) << run.err;
  EXPECT_EQ(run.lines.back()["payload"][0], true) << run.out;
  EXPECT_EQ(run.lines.back()["payload"][1]["repairedFiles"], json({kLost[1], kLost[2]}));
  for (const auto& name : kLost) EXPECT_EQ(read_file(client.game_ / name), client.data_of(name)) << name;

  // The tail again (it names the archive's version), the second file from where the record left off, the third whole.
  const auto ranges = client.ranges_since(logged_before);
  ASSERT_EQ(ranges.size(), 3u) << ::testing::PrintToString(ranges);
  EXPECT_EQ(ranges[0], client.directory_ranges()[0]);
  std::uint64_t resumed_at = 0, last = 0;
  ASSERT_EQ(std::sscanf(ranges[1].c_str(), "bytes=%" SCNu64 "-%" SCNu64, &resumed_at, &last), 2) << ranges[1];
  EXPECT_GE(resumed_at, recorded);
  EXPECT_EQ(last, client.extent_of(kLost[1]).end - 1);
  EXPECT_EQ(ranges[2], client.range_of(kLost[2]));
}

// Kept bytes that went bad on disk fail their entry's CRC-32: the copy is dropped, the file stays
// missing rather than wrong, and the next repair fetches the entry afresh.
TEST(ClientRepairInterrupted, KeptBytesThatWentBadAreFetchedAgain) {
  InstalledClient client({"plain"}, "4m");
  kill_repair_during_second_file(client);
  const fs::path copy = client.game_ / "Cache" / "WL" / "client-repair.zip";
  std::string bytes = read_file(copy);
  bytes[client.extent_of(kLost[1]).begin + 200] ^= 0x01;
  write_file(copy, bytes);

  const CliRun failed = client.run_repair();
  ASSERT_FALSE(failed.lines.empty()) << failed.err;
  const json done = failed.lines.back()["payload"];
  EXPECT_EQ(done[0], false) << failed.out;
  EXPECT_EQ(done[1].get<std::string>().rfind("Invalid checksum (repairing Data/expansion.MPQ)", 0), 0u) << done[1];
  EXPECT_FALSE(fs::exists(client.game_ / kLost[1]));
  EXPECT_FALSE(fs::exists(copy));

  const CliRun run = client.run_repair();
  ASSERT_FALSE(run.lines.empty()) << run.err;
  EXPECT_EQ(run.lines.back()["payload"][1]["repairedFiles"], json({kLost[1], kLost[2]})) << run.out;
  for (const auto& name : kLost) EXPECT_EQ(read_file(client.game_ / name), client.data_of(name)) << name;
}

// An archive that names one file twice (letter case aside) or names a device is refused before any
// file is checked, fetched or written; the installed files stay as they are.
TEST(ClientRepairNames, AnArchiveNamingOneFileTwiceOrADeviceIsRefusedAndNothingIsWritten) {
  struct Case {
    std::vector<ZipEntrySpec> entries;
    std::string refused;  // the entry the text names, and why
  };
  const Case cases[] = {
      {{{.name = "Wow.exe", .data = "MZ"}, {.name = "Data/a.MPQ", .data = "first"}, {.name = "data/A.mpq", .data = "second"}},
       "the entry \"data/A.mpq\" names the same file as the entry \"Data/a.MPQ\" on Windows"},
      {{{.name = "Wow.exe", .data = "MZ"}, {.name = "Data/com1.MPQ", .data = "to a serial port"}},
       "the entry \"Data/com1.MPQ\": \"com1.MPQ\" is a name Windows keeps for a device"},
  };
  for (const auto& c : cases) {
    NginxCdn cdn;
    TempFolder dir;
    const fs::path game = dir.path() / "game";
    write_file(game / "Wow.exe", "MZ");
    const std::string archive = make_zip(c.entries);
    cdn.put("client/client.zip", archive);
    cdn.put("client/client.json", json{{"file", "client/client.zip"}, {"sizeBytes", archive.size()}}.dump());

    const CliRun run = run_cli({"--game-dir", game.string(), "repair_client"}, {.env = {{"WOW_LAUNCHER_CDN", cdn.base_url()}}});
    ASSERT_FALSE(run.lines.empty()) << run.err;
    EXPECT_EQ(run.lines.back()["event"], "repair-client-done") << run.out;
    const json done = run.lines.back()["payload"];
    EXPECT_EQ(done[0], false) << run.out;
    const std::string text = done[1];
    EXPECT_EQ(text.rfind("The server's client archive cannot be used to check or repair the game: " + c.refused, 0), 0u)
        << text;
    EXPECT_NE(text.find("the archive is at fault, not your disk, so trying again will not help"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(game / "Data")) << c.refused;
    EXPECT_FALSE(fs::exists(game / "data")) << c.refused;
    EXPECT_EQ(read_file(game / "Wow.exe"), "MZ");
  }
}

}  // namespace
}  // namespace frostmarch
