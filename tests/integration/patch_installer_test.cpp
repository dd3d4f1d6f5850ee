// The patch installer against real nginx and, for faults nginx cannot make, the fault server.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <regex>

#include "core/files.hpp"
#include "patches/manifest.hpp"
#include "patches/patch_commands.hpp"
#include "patches/patch_installer.hpp"
#include "patches/patch_recheck.hpp"
#include "patches/patch_status.hpp"
#include "support/call_command.hpp"
#include "support/command_reply.hpp"
#include "support/fake_platform.hpp"
#include "support/fault_server.hpp"
#include "support/nginx_cdn.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"

namespace frostmarch {
namespace {

using testing::files_below;
using testing::read_file;
using testing::write_file;
using nlohmann::json;

// The CDN base is the one setting that varies here; the tests put version.json and the patch files
// directly below it.
LauncherConfig config_for(const std::string& cdn_base) { return {cdn_base, "127.0.0.1", "", "", "", ""}; }

// The payload expected for one event. Bytes and total belong to the current file, while cumulative
// runs on over the files of a run: a file of 10 bytes followed by one of 20 ends at 30.
json progress(std::size_t index, std::size_t count, const std::string& name, std::uint64_t bytes,
              std::uint64_t total, std::uint64_t cumulative) {
  return {{"fileIndex", index},       {"fileCount", count},   {"fileName", name},
          {"bytesDownloaded", bytes}, {"totalBytes", total}, {"cumulativeBytes", cumulative}};
}

// Reduces the events of one name to their payloads, so that a whole run can be compared with a
// single expected list, its length and order included.
std::vector<json> payloads(const testing::RecordingEventSink& events, const std::string& name) {
  std::vector<json> result;
  for (const auto& event : events.events_named(name)) result.push_back(event.payload);
  return result;
}

// GoogleTest builds a new fixture for each test, so server, folder and events start fresh. Within
// one test they are shared by its runs: a later run sees the files, the manifest and the request
// log that earlier ones left.
class PatchInstallerOnNginx : public ::testing::Test {
 protected:
  // The game folder lies one level below the temporary root, which leaves room beside it to notice
  // a file written outside and to hold the targets of links.
  std::filesystem::path game() const { return root_ / "game"; }
  void SetUp() override { std::filesystem::create_directories(game()); }

  // Runs the installer in the calling thread, so files, manifest and request log can be examined
  // as soon as it returns. Events of repeated runs gather in the same sink.
  Status run() { return run_patch_installation(config_for(cdn_.base_url()), game(), events_); }

  testing::NginxCdn cdn_;
  testing::TempFolder root_;
  testing::RecordingEventSink events_;
};

// Three files are listed but two fetched. The list states no size or digest for patch-6.MPQ, so
// its being there is enough, whatever it holds, and the progress counts leave it out.
TEST_F(PatchInstallerOnNginx, FetchesMissingFilesWithOneProgressEventPerChunkAndRecordsTheRelease) {
  // The first version in the list is the one installed; old.MPQ belongs to the second and is not
  // fetched. An entry without "dest" goes into Data under the last part of its name, so
  // client/Data/patch-4.MPQ becomes Data/patch-4.MPQ and not Data/client/Data/patch-4.MPQ.
  cdn_.put("version.json", R"({"versions":[{"version":"3.3.5-7","files":[
      {"name":"client/Data/patch-4.MPQ"},
      {"name":"client/patch-5.MPQ","dest":"Data/custom/patch-5.MPQ"},
      {"name":"client/patch-6.MPQ","dest":"Data/patch-6.MPQ"}]},
    {"version":"3.3.5-6","files":[{"name":"client/old.MPQ"}]}]})");
  cdn_.put("client/Data/patch-4.MPQ", "0123456789");
  cdn_.put("client/patch-5.MPQ", "abcdefghijklmnopqrst");
  write_file(game() / "Data" / "patch-6.MPQ", "already here");
  // The manifest of the earlier release holds a file that the new list does not name; its entry
  // has to survive the update.
  write_file(game() / "manifest.json", R"({"version":"3.3.5-6","files":{"client/earlier.MPQ":"ok"}})");

  const Status outcome = run();
  ASSERT_TRUE(outcome) << outcome.error();

  // fileIndex and fileCount count the files to fetch, not the files listed: 0 and 1 of 2. Both
  // files are small enough to arrive in one chunk, hence one event each, and the second one's
  // cumulative count is 10 + 20 = 30.
  EXPECT_EQ(payloads(events_, "patch-progress"),
            (std::vector<json>{progress(0, 2, "client/Data/patch-4.MPQ", 10, 10, 10),
                               progress(1, 2, "client/patch-5.MPQ", 20, 20, 30)}));
  // Comparing the text as well pins down how the payload is written out: nlohmann::json sorts the
  // keys, and the numbers must appear as plain integers.
  EXPECT_EQ(events_.events().front().payload.dump(),
            R"({"bytesDownloaded":10,"cumulativeBytes":10,"fileCount":2,"fileIndex":0,"fileName":"client/Data/patch-4.MPQ","totalBytes":10})");
  EXPECT_EQ(read_file(game() / "Data" / "patch-4.MPQ"), "0123456789");
  EXPECT_EQ(read_file(game() / "Data" / "custom" / "patch-5.MPQ"), "abcdefghijklmnopqrst");
  EXPECT_EQ(read_file(game() / "Data" / "patch-6.MPQ"), "already here");
  // The complete listing also proves that no partly received file stays behind next to the
  // finished ones.
  EXPECT_EQ(files_below(game()), (std::vector<std::string>{"Data/custom/patch-5.MPQ", "Data/patch-4.MPQ",
                                                           "Data/patch-6.MPQ", "manifest.json"}));

  const Manifest manifest = load_manifest(game());
  EXPECT_EQ(manifest.version, "3.3.5-7");
  // The time must be in UTC with the offset written as +00:00, not Z, and a fraction, if there is
  // one, has 3, 6 or 9 digits.
  EXPECT_TRUE(std::regex_match(manifest.last_update,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << manifest.last_update;
  // Entries are keyed by the name on the CDN, not by the place in the game folder. New ones are
  // added to the old ones, and patch-6.MPQ has none because this run did not fetch it.
  EXPECT_EQ(manifest.files, (std::map<std::string, std::string>{{"client/earlier.MPQ", "ok"},
                                                                {"client/Data/patch-4.MPQ", "ok"},
                                                                {"client/patch-5.MPQ", "ok"}}));
}

// a.MPQ is never put on the CDN, so an attempt to fetch it would fail the run with a 404. The
// version still has to move to 8, although no file was written.
TEST_F(PatchInstallerOnNginx, WithEverythingPresentOnlyRewritesTheManifest) {
  cdn_.put("version.json", R"({"versions":[{"version":"8","files":[{"name":"a.MPQ"}]}]})");
  write_file(game() / "Data" / "a.MPQ", "x");
  ASSERT_TRUE(run());
  EXPECT_TRUE(events_.events().empty());
  EXPECT_EQ(load_manifest(game()).version, "8");
  EXPECT_TRUE(load_manifest(game()).files.empty());
}

// two.MPQ is listed but not on the CDN. It stands in the middle so that one run shows both sides:
// what came before the failure is kept, and what comes after is not asked for.
TEST_F(PatchInstallerOnNginx, AFailedRunLeavesTheManifestAndEarlierFilesAndTriesNothingFurther) {
  cdn_.put("version.json", R"({"versions":[{"version":"9","files":[
      {"name":"one.MPQ"},{"name":"two.MPQ"},{"name":"three.MPQ"}]}]})");
  cdn_.put("one.MPQ", "first");
  cdn_.put("three.MPQ", "third");
  const std::string old_manifest = R"({"version":"8"})";
  write_file(game() / "manifest.json", old_manifest);

  const Status outcome = run();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "404 Not Found " + cdn_.base_url() + "/two.MPQ");
  // The manifest is compared byte for byte: one.MPQ is already in place by now, yet neither its
  // entry nor the new version may be recorded by a run that failed.
  EXPECT_EQ(read_file(game() / "manifest.json"), old_manifest);
  EXPECT_EQ(files_below(game()), (std::vector<std::string>{"Data/one.MPQ", "manifest.json"}));
  // three.MPQ could have been served, so its absence from the request log shows that the run
  // stopped at the failure rather than going on past it.
  EXPECT_EQ(cdn_.request_log().find("three.MPQ"), std::string::npos);
}

// sha256 of "first" and of "second".
constexpr const char* kFirstDigest = "a7937b64b8caa58f03721bb6bacf5c78cb235febe0e70b1b84cd99541461a08e";
// A well-formed digest of other content, so that the case using it fails on the comparison and not
// on the form of the digest.
constexpr const char* kSecondDigest = "16367aacb67a4a017c8da8ab95682ccb390863780f7114dda0a0e0c55644c7c4";

// Size and digest are checked separately, and either one can be listed without the other. The
// object served is the same five bytes throughout; what changes is the description.
TEST_F(PatchInstallerOnNginx, AFileUnlikeTheSizeOrDigestTheListStatesIsNotInstalled) {
  struct Case {
    const char* what;
    std::string entry;  // members beside "name"
    bool installed;
    // The message for content that arrived in full but does not match. The smaller stated size has
    // its own text, because five bytes exceed the four announced while they are still being
    // received.
    std::string text = "\"one.MPQ\" from the CDN is not the one the server's patch list describes";
  };
  const std::vector<Case> cases{
      {"size and digest that match", std::string(R"("size":5,"sha256":")") + kFirstDigest + "\"", true},
      {"an upper-case digest that matches", R"("sha256":"A7937B64B8CAA58F03721BB6BACF5C78CB235FEBE0E70B1B84CD99541461A08E")", true},
      {"another file's digest", std::string(R"("size":5,"sha256":")") + kSecondDigest + "\"", false},
      {"a smaller stated size", R"("size":4)", false, "one.MPQ: the server sent more than the 4 bytes"},
      {"a larger stated size", R"("size":6)", false},
  };
  cdn_.put("one.MPQ", "first");
  for (const auto& c : cases) {
    // The folder is emptied for each case, since a matching one.MPQ left by the case before would
    // count as installed and nothing would be fetched.
    std::filesystem::remove_all(game());
    std::filesystem::create_directories(game());
    cdn_.put("version.json", R"({"versions":[{"version":"9","files":[{"name":"one.MPQ",)" + c.entry + "}]}]}");
    const Status outcome = run();
    EXPECT_EQ(bool(outcome), c.installed) << c.what;
    if (c.installed) {
      EXPECT_EQ(read_file(game() / "Data" / "one.MPQ"), "first") << c.what;
      continue;
    }
    // A part of the message is enough here, as the texts are shared by cases or continue after the
    // part that is compared.
    EXPECT_NE(outcome.error().find(c.text), std::string::npos) << c.what << ": " << outcome.error();
    EXPECT_FALSE(std::filesystem::exists(game() / "Data" / "one.MPQ")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(game() / "manifest.json")) << c.what;
    // Nor any of its bytes or their record for the next run to continue.
    EXPECT_EQ(files_below(game()), std::vector<std::string>{}) << c.what;
  }
  // Next come entries that are wrong in themselves, whatever the CDN serves: three hexadecimal
  // digits where SHA-256 has 64.
  cdn_.put("version.json", R"({"versions":[{"version":"9","files":[{"name":"one.MPQ","sha256":"abc"}]}]})");
  EXPECT_EQ(run().error(), "the sha256 of \"one.MPQ\" is not 64 hexadecimal digits");
  // 18446744073709551615 is 2^64 - 1. It is read correctly as an unsigned number but exceeds what
  // a signed 64-bit file offset can express, so it is refused by name instead of wrapping to a
  // negative size.
  cdn_.put("version.json", R"({"versions":[{"version":"9","files":[{"name":"one.MPQ","size":18446744073709551615}]}]})");
  EXPECT_EQ(run().error(), "the size of \"one.MPQ\" (18446744073709551615 bytes) is more than a file can hold");
}

// A realm changes a patch file in place: the same name and size, other bytes.
TEST_F(PatchInstallerOnNginx, AFileRepublishedUnderItsNameReachesTheFolderAndAStartReadsNoUnchangedFile) {
  // Both contents are 256 KiB long and differ only in their seed, so the size cannot tell them
  // apart and the digest has to.
  const std::string first = testing::patterned_bytes(256 * 1024, 1);
  const std::string second = testing::patterned_bytes(256 * 1024, 2);
  // The list is built from the very bytes that are served, so size and digest describe the current
  // object and a mismatch can only come from the game folder.
  const auto publish = [&](const std::string& bytes, const std::string& label) {
    cdn_.put("client/patch-4.MPQ", bytes);
    cdn_.put("version.json", R"({"versions":[{"version":")" + label + R"(","files":[{"name":"client/patch-4.MPQ","size":)" +
                                 std::to_string(bytes.size()) + R"(,"sha256":")" + testing::sha256_of(bytes) + R"("}]}]})");
  };
  const auto config = config_for(cdn_.base_url());
  const auto update_available = [&] { return check_patch_status(game(), config).update_available; };
  const auto installed = game() / "Data" / "patch-4.MPQ";

  publish(first, "4");
  ASSERT_TRUE(run());
  EXPECT_FALSE(update_available());
  publish(second, "4.1");
  // The file in the folder has the listed size, so an update is due here only because its digest
  // differs from the new one.
  EXPECT_TRUE(update_available());
  const Status republished = run();
  ASSERT_TRUE(republished) << republished.error();
  EXPECT_EQ(read_file(installed), second);
  EXPECT_EQ(load_manifest(game()).version, "4.1");
  EXPECT_FALSE(update_available());

  // Other bytes behind the launcher's back, size and time kept: a start goes by the digest it
  // remembers rather than reading the file, so the change does not show...
  const auto modified = std::filesystem::last_write_time(installed);
  write_file(installed, first);
  // Writing the file moved its modification time, so the time noted before is put back. With the
  // size equal as well, nothing short of reading the bytes reveals the change.
  std::filesystem::last_write_time(installed, modified);
  EXPECT_FALSE(update_available());
  // ...until verify and repair reads the file; the next update then puts it right.
  EXPECT_EQ(recheck_patch_files(config, game()), std::vector<std::string>{"client/patch-4.MPQ"});
  // The recheck changes no patch file, but the digest it read replaces the remembered one. That is
  // why the same status call that answered false before now answers true.
  EXPECT_TRUE(update_available());
  ASSERT_TRUE(run());
  EXPECT_EQ(read_file(installed), second);
  EXPECT_EQ(recheck_patch_files(config, game()), std::vector<std::string>{});
}

// A list that cannot be used ends the run before anything is installed. The manifest here is not
// even JSON, which shows both that it is left alone and that the error reported is the list's.
TEST_F(PatchInstallerOnNginx, RefusesErrorsInTheListWithoutTouchingTheManifest) {
  // In the second list the repeated key fills columns 31 to 40, so column 40 is its closing quote:
  // the duplicate is reported as soon as the key has been read, before its value.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"versions":[]})", "version.json has no versions"},
      {R"({"versions":[{"version":"1"}],"versions":[]})", "duplicate field `versions` at line 1 column 40"},
  };
  for (const auto& [list, text] : cases) {
    cdn_.put("version.json", list);
    write_file(game() / "manifest.json", "not json");
    const Status outcome = run();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), text);
    EXPECT_EQ(read_file(game() / "manifest.json"), "not json");
  }
}

// Two of the places climb out with "..", the third has no ".." and leaves through a link. Looking
// at the text of the path alone would miss the last, so where the folders really lead has to
// count.
TEST_F(PatchInstallerOnNginx, WritesNothingOutsideTheGameFolder) {
  std::filesystem::create_directories(root_ / "elsewhere");
  std::filesystem::create_directories(game() / "Data");
  // The link stands below Data and points out of the game folder, as a path in the list could use
  // it without looking suspicious.
  std::filesystem::create_directory_symlink(root_ / "elsewhere", game() / "Data" / "linked");
  cdn_.put("escape.MPQ", "evil");
  cdn_.put("fine.MPQ", "fine");
  const std::pair<std::string, std::string> cases[] = {
      {"../outside.MPQ", "outside.MPQ"},
      {"Data/../../outside.MPQ", "outside.MPQ"},
      {"Data/linked/inside-the-link.MPQ", "elsewhere/inside-the-link.MPQ"},
  };
  for (const auto& [dest, would_be] : cases) {
    // fine.MPQ is removed before each run so that finding it afterwards proves this run installed
    // it, and not the one before.
    std::filesystem::remove(game() / "Data" / "fine.MPQ");
    // The refused entry comes first, so fine.MPQ arrives only if the run goes on past it. This
    // differs from a failed download, which ends the run.
    cdn_.put("version.json", R"({"versions":[{"version":"1","files":[{"name":"escape.MPQ","dest":")" + dest +
                                 R"("},{"name":"fine.MPQ"}]}]})");
    const Status outcome = run();
    ASSERT_FALSE(outcome) << dest;
    EXPECT_EQ(outcome.error(), "The patch file \"escape.MPQ\" would be written outside the game folder; it was not "
                               "installed. The other files of the update are in place and the game can be launched.");
    EXPECT_FALSE(std::filesystem::exists(root_ / would_be)) << dest;
    // The rest of the release is installed and recorded, the release itself is not.
    EXPECT_EQ(read_file(game() / "Data" / "fine.MPQ"), "fine");
    // The file that was installed has its entry, the refused one has none, and the version stays
    // empty because the release is not complete.
    EXPECT_EQ(load_manifest(game()).files, (std::map<std::string, std::string>{{"fine.MPQ", "ok"}}));
    EXPECT_EQ(load_manifest(game()).version, "");
    // Nothing is left that the status would offer again.
    EXPECT_FALSE(check_patch_status(game(), config_for(cdn_.base_url())).update_available) << dest;
  }
  // The log covers the runs of all three cases: the place is refused before a byte of the file is
  // asked for.
  EXPECT_EQ(cdn_.request_log().find("escape.MPQ"), std::string::npos);
}

// The Windows rules hold on every system, so a list gives the same result for all players, even
// where the file system would accept the name.
TEST_F(PatchInstallerOnNginx, PlacesNotEverySystemKeepsAsWrittenAreRefusedAndTheListIsBlamed) {
  cdn_.put("escape.MPQ", "to a device");
  cdn_.put("fine.MPQ", "fine");
  struct Case {
    std::string entry;   // the listed file after fine.MPQ (which goes to Data/fine.MPQ)
    std::string reason;  // why it is refused
  };
  // A device name counts whatever its letter case, its folder or its extension: aux.txt and
  // com1.MPQ are refused like lpt1. The entry for lpt1 has no "dest", so its refused place is the
  // one derived from its name. The last entry is an ordinary name that clashes only with fine.MPQ,
  // listed before it.
  const Case cases[] = {
      {R"({"name":"escape.MPQ","dest":"aux.txt"})",
       "its place \"aux.txt\" is refused: \"aux.txt\" is a name Windows keeps for a device"},
      {R"({"name":"escape.MPQ","dest":"Data/com1.MPQ"})",
       "its place \"Data/com1.MPQ\" is refused: \"com1.MPQ\" is a name Windows keeps for a device"},
      {R"({"name":"client/lpt1"})", "its place \"Data/lpt1\" is refused: \"lpt1\" is a name Windows keeps for a device"},
      {R"({"name":"escape.MPQ","dest":"Data/x.MPQ:stream"})",
       "its place \"Data/x.MPQ:stream\" is refused: \"x.MPQ:stream\" holds ':', which Windows reads as a drive or a "
       "stream of a file"},
      {R"({"name":"escape.MPQ","dest":"x/C:/evil.dll"})",
       "its place \"x/C:/evil.dll\" is refused: \"C:\" holds ':', which Windows reads as a drive or a stream of a file"},
      {R"({"name":"escape.MPQ","dest":"Data/trail."})",
       "its place \"Data/trail.\" is refused: \"trail.\" ends with a dot, which Windows drops"},
      {R"({"name":"escape.MPQ","dest":"data/FINE.mpq"})",
       "its place \"data/FINE.mpq\" is the same file as \"Data/fine.MPQ\", listed before it, on Windows, where letter "
       "case does not tell files apart"},
  };
  for (const auto& c : cases) {
    // Starting from an empty folder makes the exact listing below meaningful: Data/fine.MPQ and
    // the manifest must come from this run.
    std::filesystem::remove_all(game());
    std::filesystem::create_directories(game());
    cdn_.put("version.json", R"({"versions":[{"version":"1","files":[{"name":"fine.MPQ"},)" + c.entry + "]}]}");
    const Status outcome = run();
    ASSERT_FALSE(outcome) << c.entry;
    // The name is read back from the entry because the message quotes it, and one case uses a name
    // other than escape.MPQ.
    const std::string name = json::parse(c.entry)["name"];
    EXPECT_EQ(outcome.error(), "The patch file \"" + name + "\": " + c.reason + "; it was not installed. The server's patch " +
                                   "list is at fault, not your computer; please tell the server's staff. The other files of " +
                                   "the update are in place and the game can be launched.");
    // The kind carries the same blame as the text, so code that handles the failure need not
    // search the message for it.
    EXPECT_EQ(outcome.error_kind(), ErrorKind::ServerFault) << c.entry;
    // For data/FINE.mpq this also shows which of the two wins: the file listed first keeps its
    // place and its spelling.
    EXPECT_EQ(files_below(game()), (std::vector<std::string>{"Data/fine.MPQ", "manifest.json"})) << c.entry;
    EXPECT_EQ(read_file(game() / "Data" / "fine.MPQ"), "fine");
    EXPECT_EQ(load_manifest(game()).version, "");
    // The refused file is still missing, yet no update is offered, as another run with the same
    // list could not install it either.
    EXPECT_FALSE(check_patch_status(game(), config_for(cdn_.base_url())).update_available) << c.entry;
  }
  EXPECT_EQ(cdn_.request_log().find("escape.MPQ"), std::string::npos);
  EXPECT_EQ(cdn_.request_log().find("lpt1"), std::string::npos);
}

// Here the failure comes from the operating system and not from a rule about names, yet it is
// blamed on the list as well, because a retry would meet the same limit.
TEST_F(PatchInstallerOnNginx, APlaceTheFileSystemCannotHoldIsNamedAndNotTriedAgain) {
  // Every name in it short enough, the whole path longer than the system takes (4096 bytes on Linux).
  std::string deep = "Data/";
  // 22 folders of 190 letters and a slash make 22 x 191 = 4202 characters, past 4096 even without
  // the rest, while each single name stays below the usual limit of 255.
  for (int i = 0; i < 22; ++i) deep += std::string(190, 'd') + "/";
  cdn_.put("deep.MPQ", "deep");
  cdn_.put("version.json", R"({"versions":[{"version":"1","files":[{"name":"deep.MPQ","dest":")" + deep + R"(deep.MPQ"}]}]})");
  const Status outcome = run();
  ASSERT_FALSE(outcome);
  // rfind with position 0 finds the text only at the very start, so this tests a prefix and spares
  // spelling out the long path after it.
  EXPECT_EQ(outcome.error().rfind("The patch file \"deep.MPQ\" cannot be written to " + (game() / "Data").string(), 0), 0u)
      << outcome.error();
  EXPECT_NE(outcome.error().find(": File name too long; this system cannot give a file that name. The server's patch list is "
                                 "at fault, not your computer, so trying again will not help; please tell the server's "
                                 "staff."),
            std::string::npos)
      << outcome.error();
  // The folders are needed before the file can be received, so the failure comes before any
  // request for it.
  EXPECT_EQ(cdn_.request_log().find("deep.MPQ"), std::string::npos);
  EXPECT_EQ(load_manifest(game()).version, "");
}

// A link is not refused as such. Data itself may lead elsewhere, since the player set it up so,
// whereas a link further down that leads out is refused in the test on writing outside the game
// folder.
TEST_F(PatchInstallerOnNginx, AcceptsADataFolderThePlayerMovedElsewhereAndLinkedBack) {
  std::filesystem::create_directories(root_ / "big-disk" / "Data");
  std::filesystem::create_directory_symlink(root_ / "big-disk" / "Data", game() / "Data");
  cdn_.put("client/patch-4.MPQ", "four");
  cdn_.put("version.json", R"({"versions":[{"version":"4","files":[{"name":"client/patch-4.MPQ"}]}]})");
  // The status has to follow the link just as the installer does: the linked folder is empty, so
  // the file is due, and after the run it is not.
  EXPECT_TRUE(check_patch_status(game(), config_for(cdn_.base_url())).update_available);
  ASSERT_TRUE(run());
  EXPECT_EQ(read_file(root_ / "big-disk" / "Data" / "patch-4.MPQ"), "four");
  EXPECT_FALSE(check_patch_status(game(), config_for(cdn_.base_url())).update_available);
}

// With no size listed, an empty file must count as present because it exists. Taking zero bytes
// for "missing" would offer the same update again after every run.
TEST_F(PatchInstallerOnNginx, AnEmptyFileOnTheCdnDoesNotKeepTheUpdateDue) {
  cdn_.put("empty.MPQ", "");
  cdn_.put("version.json", R"({"versions":[{"version":"5","files":[{"name":"empty.MPQ"}]}]})");
  ASSERT_TRUE(run());
  EXPECT_TRUE(std::filesystem::exists(game() / "Data" / "empty.MPQ"));
  EXPECT_FALSE(check_patch_status(game(), config_for(cdn_.base_url())).update_available);
  // A file the player removed is missing again.
  std::filesystem::remove(game() / "Data" / "empty.MPQ");
  EXPECT_TRUE(check_patch_status(game(), config_for(cdn_.base_url())).update_available);
}

// A patch file the disk will not take: the failure names the file being received and the
// system's cause, and its kind says whether the disk is full.
TEST_F(PatchInstallerOnNginx, AFileTheDiskRefusesIsNamedWithTheCauseAndItsKind) {
  const std::filesystem::path data = game() / "Data";
  // A file is received under its name with ".part" added, which is why the errors below name that
  // path and not big.MPQ.
  const std::filesystem::path receiving = data / "big.MPQ.part";
  struct Case {
    const char* what;
    // Called after the folders have been made anew, since the mount needs an existing Data folder
    // and the blocking folder goes inside it.
    std::function<bool()> prepare;  // false: this process may not set the case up
    std::string cause;
    ErrorKind kind;
  };
  // The folder blocks opening the file for writing, which works for any user, so it is tried
  // first. The full drive is a memory file system of 64 KiB, eight times too small for the 512 KiB
  // file, and mounting it takes rights an ordinary user lacks.
  const Case cases[] = {
      {"a folder where the file is received", [&] { return std::filesystem::create_directories(receiving); },
       "Is a directory", ErrorKind::Failed},
      {"a full drive", [&] { return ::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=64k") == 0; },
       "No space left on device", ErrorKind::DiskFull},
  };
  cdn_.put("version.json", R"({"versions":[{"version":"9","files":[{"name":"big.MPQ"}]}]})");
  cdn_.put("big.MPQ", testing::patterned_bytes(512 * 1024));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(game());
    std::filesystem::create_directories(data);
    if (!c.prepare()) {
      // GTEST_SKIP leaves the whole test, so the case that needs special rights stands last, after
      // the other has been checked.
      GTEST_SKIP() << "cannot set up " << c.what << " here (" << std::strerror(errno)
                   << "); run the tests as root to try a full disk";
    }
    const Status outcome = run();
    ::umount2(data.c_str(), MNT_DETACH);  // nothing mounted in the other cases
    // The drive is detached before this first assertion: a failed ASSERT returns at once and would
    // leave it mounted over the temporary folder.
    ASSERT_FALSE(outcome);
    // The whole message is compared: the path being received, a colon and the system's own words,
    // with nothing about the server, which is not at fault here.
    EXPECT_EQ(outcome.error(), utf8_text(receiving) + ": " + c.cause);
    EXPECT_EQ(outcome.error_kind(), c.kind);
  }
}

// Without a Content-Length the size of the file is unknown until it ends. Neither the progress nor
// the installation may depend on it.
TEST(PatchInstallerFaults, ReportsTotalZeroWhenNoLengthIsAnnounced) {
  testing::FaultServer server;
  server.put("/cdn/version.json", R"({"versions":[{"version":"1","files":[{"name":"p.MPQ"}]}]})");
  server.put("/cdn/p.MPQ", "0123456789");
  server.script({{.content_length = false}});
  testing::TempFolder game;
  testing::RecordingEventSink events;
  ASSERT_TRUE(run_patch_installation(config_for(server.base_url() + "/cdn"), game.path(), events));
  const auto progress_events = payloads(events, "patch-progress");
  ASSERT_FALSE(progress_events.empty());
  // Zero stands for "not known" and stays so in every event, even once bytes have arrived, so
  // bytesDownloaded may exceed totalBytes: 10 against 0 at the end.
  for (const auto& payload : progress_events) EXPECT_EQ(payload["totalBytes"], 0) << payload.dump();
  EXPECT_EQ(progress_events.back()["bytesDownloaded"], 10);
  EXPECT_EQ(read_file(game / "Data" / "p.MPQ"), "0123456789");
}

// Two rounds with the same interruption: first the object stays as it was and the run continues at
// byte 4, then it is replaced and the four old bytes must not be used.
TEST(PatchInstallerFaults, AnInterruptedFileIsContinuedByTheNextRunOnlyWhileTheServerHasTheSameObject) {
  testing::FaultServer server;
  const std::string list = R"({"versions":[{"version":"1","files":[{"name":"p.MPQ"}]}]})";
  server.put("/cdn/version.json", list);
  server.put("/cdn/p.MPQ", "0123456789");
  const auto config = config_for(server.base_url() + "/cdn");
  testing::TempFolder game;
  testing::RecordingEventSink events;
  // Used twice, and each time p.MPQ must be missing beforehand. An ASSERT that fails in here ends
  // only this lambda, not the test around it.
  auto interrupted_run = [&] {
    // The list, then a transfer cut after 4 bytes, then a refusal of the continuation.
    server.script({{}, {.reset_after = 4}, {.status = 403}});
    const Status outcome = run_patch_installation(config, game.path(), events);
    ASSERT_FALSE(outcome);
    // The cut alone does not end the run, as it is retried; the error reported is the refusal that
    // the retry met.
    EXPECT_EQ(outcome.error(), "403 Forbidden " + server.base_url() + "/cdn/p.MPQ");
    // Nothing under the real name that the next run would count as installed.
    EXPECT_FALSE(std::filesystem::exists(game / "Data" / "p.MPQ"));
    // The faults are cleared here so that the status check, which reads the list, and the run that
    // follows get ordinary answers.
    server.script({});
    EXPECT_TRUE(check_patch_status(game.path(), config).update_available);
  };

  interrupted_run();
  auto requests = server.requests();
  ASSERT_GE(requests.size(), 3u);
  // Request 0 is the list, 1 the transfer that was cut, and 2 the retry, which asks from byte 4
  // because bytes 0 to 3 were kept.
  EXPECT_EQ(requests[2].range, "bytes=4-");  // the retry within the run continued the partial file
  ASSERT_TRUE(run_patch_installation(config, game.path(), events));
  requests = server.requests();
  EXPECT_EQ(requests.back().range, "bytes=4-");  // and so did the next run
  // If-Range ties the range to the object the first bytes came from: a server that honours it
  // sends the rest only if that object is unchanged, and otherwise the whole new one.
  EXPECT_TRUE(requests.back().if_range.has_value());
  EXPECT_EQ(read_file(game / "Data" / "p.MPQ"), "0123456789");
  EXPECT_EQ(files_below(game.path()), (std::vector<std::string>{"Data/p.MPQ", "manifest.json"}));

  // The server's object changed between the runs: its new bytes come whole.
  std::filesystem::remove(game / "Data" / "p.MPQ");
  interrupted_run();
  // The new object differs from its first byte on, so a file wrongly continued would begin with
  // "0123" and fail the comparison.
  server.put("/cdn/p.MPQ", "abcdefghijklmnop");
  ASSERT_TRUE(run_patch_installation(config, game.path(), events));
  EXPECT_EQ(read_file(game / "Data" / "p.MPQ"), "abcdefghijklmnop");
}

// Whatever the server answers to the request for the rest, the finished file must equal one object
// from end to end. A wrong answer may cost another request but must not fail the run.
TEST(PatchInstallerFaults, AResumedFileTakesOnlyTheExactContinuationOfItsOwnBytes) {
  // A first run is cut after 100 of 300 bytes; the next run's continuation is answered wrongly.
  struct Row {
    const char* what;
    testing::FaultResponse continuation;
    bool republished;  // the object changed between the runs (the list names the new one)
  };
  // The third row is the hardest to notice: bytes 100 to 299 of the new object are sent at the
  // right offset and make a file of the right length, 300, whose halves come from different
  // objects. The last row is a legitimate answer, but the 100 bytes held must not stay in front of
  // it.
  const Row rows[] = {
      {"206 from byte 0", {.range_from = 0}, false},
      {"206 from another offset", {.range_from = 40}, false},
      {"206 of a republished object, If-Range ignored", {.ignore_if_range = true}, true},
      {"200 with the whole object", {.honour_range = false}, false},
  };
  const std::string old_object = testing::patterned_bytes(300, 1);
  const std::string new_object = testing::patterned_bytes(300, 2);
  for (const Row& row : rows) {
    // Each answer is tried with and without a listed size and digest. Without them no final
    // comparison can catch a wrongly joined file, so the answer itself has to be judged.
    for (const bool stated : {false, true}) {
      const std::string what = std::string(row.what) + (stated ? ", size and sha256 listed" : ", nothing listed");
      testing::FaultServer server;
      testing::TempFolder game;
      testing::RecordingEventSink events;
      const auto config = config_for(server.base_url() + "/cdn");
      const std::string& final_object = row.republished ? new_object : old_object;
      // Object and list change together, so when a digest is stated it is that of the object now
      // served.
      const auto publish = [&](const std::string& object) {
        server.put("/cdn/p.MPQ", object);
        std::string entry = R"({"name":"p.MPQ")";
        if (stated) entry += R"(,"size":300,"sha256":")" + testing::sha256_of(object) + "\"";
        server.put("/cdn/version.json", R"({"versions":[{"version":"1","files":[)" + entry + "}]}]}");
      };
      publish(old_object);
      // The list, the cut after 100 bytes, and a 403 that stops the retry, so the run ends with
      // the partial file kept.
      server.script({{}, {.reset_after = 100}, {.status = 403}});
      ASSERT_FALSE(run_patch_installation(config, game.path(), events)) << what;
      // All that follows rests on these 100 bytes; with none kept, the next run would fetch from
      // the start and the wrong answer would not be put to the test.
      ASSERT_EQ(std::filesystem::file_size(game / "Data" / "p.MPQ.part"), 100u) << what;

      if (row.republished) publish(new_object);
      // The list again, then the wrong answer to the continuation, then an ordinary answer for a
      // run that has thrown that one away and asks once more.
      server.script({{}, row.continuation, {}});
      const Status resumed = run_patch_installation(config, game.path(), events);
      ASSERT_TRUE(resumed) << what << ": " << resumed.error();
      EXPECT_EQ(read_file(game / "Data" / "p.MPQ"), final_object) << what;
      EXPECT_EQ(files_below(game.path()), (std::vector<std::string>{"Data/p.MPQ", "manifest.json"})) << what;
      const auto requests = server.requests();
      // Three requests of the first run and at least two of the second, which makes index 3 the
      // second list and index 4 the continuation. Checking the count first keeps the index within
      // bounds.
      ASSERT_GE(requests.size(), 5u) << what;
      EXPECT_EQ(requests[4].range, "bytes=100-") << what;
      EXPECT_TRUE(requests[4].if_range.has_value()) << what;

      // The next run, against a healthy CDN, finds the release installed.
      server.script({});
      // A run that succeeds with nothing left to do, followed by a status without an update, shows
      // that the resumed file and its record agree.
      ASSERT_TRUE(run_patch_installation(config, game.path(), events)) << what;
      EXPECT_FALSE(check_patch_status(game.path(), config).update_available) << what;
    }
  }
}

// Unlike a bad place in the list, this is something the player can mend, so the message names the
// folder and the update remains to be done.
TEST(PatchInstallerFaults, AFolderWhereAPatchFileGoesIsNamedAndTheRestIsInstalled) {
  testing::FaultServer server;
  server.put("/cdn/version.json",
             R"({"versions":[{"version":"2","files":[{"name":"blocked.MPQ"},{"name":"fine.MPQ"}]}]})");
  server.put("/cdn/blocked.MPQ", "never");
  server.put("/cdn/fine.MPQ", "fine");
  const auto config = config_for(server.base_url() + "/cdn");
  testing::TempFolder game;
  // The folder is not empty, so it may hold something of the player's; it has to be left standing
  // and named rather than replaced.
  std::filesystem::create_directories(game / "Data" / "blocked.MPQ" / "inside");
  testing::RecordingEventSink events;
  EXPECT_TRUE(check_patch_status(game.path(), config).update_available);
  const Status outcome = run_patch_installation(config, game.path(), events);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "The patch file \"blocked.MPQ\" cannot be installed: a folder stands where it goes, " +
                                 (game / "Data" / "blocked.MPQ").string() +
                                 ". Move or remove that folder, then choose \"Update game\" again.");
  EXPECT_EQ(read_file(game / "Data" / "fine.MPQ"), "fine");
  // The empty version marks the release as unfinished even though fine.MPQ is in place.
  EXPECT_EQ(load_manifest(game.path()).version, "");
  // The obstacle is found before the download, so no bytes are fetched that could not be put in
  // place.
  for (const auto& request : server.requests()) EXPECT_EQ(request.path.find("blocked"), std::string::npos);

  std::filesystem::remove_all(game / "Data" / "blocked.MPQ");
  // With the folder gone, the same call completes the release: blocked.MPQ arrives and version 2
  // is recorded.
  ASSERT_TRUE(run_patch_installation(config, game.path(), events));
  EXPECT_EQ(read_file(game / "Data" / "blocked.MPQ"), "never");
  EXPECT_EQ(load_manifest(game.path()).version, "2");
}

TEST(PatchCommand, StartsAWorkerThatEndsWithOneDoneEventAndRefusesASecondRunMeanwhile) {
  testing::FaultServer server;
  server.put("/cdn/version.json", R"({"versions":[{"version":"2","files":[{"name":"slow.MPQ"}]}]})");
  server.put("/cdn/slow.MPQ", "0123456789");
  // The list is answered at once, then the file stalls for 1.5 seconds after two bytes. That keeps
  // the first run busy long enough for the second call to meet it.
  server.script({{}, {.stall_after = 2, .stall_for = std::chrono::milliseconds(1500)}, {}});
  testing::TempFolder game;
  testing::FakePlatform platform;
  // The game folder is the one that holds the launcher's executable, so this path decides where
  // slow.MPQ is expected below.
  platform.exe_path = game / "launcher";
  platform.env["WOW_LAUNCHER_CDN"] = server.base_url() + "/cdn";
  auto events = std::make_shared<testing::RecordingEventSink>();
  auto state = std::make_shared<AppState>();
  // Declared after the platform and the state, and so destroyed before them, while both still
  // exist.
  Workers workers(platform, state);
  const CommandContext context{platform, events, state, workers};
  ASSERT_EQ(patch_commands().at(0).name, "install_patches");
  auto install = [&] { return testing::call_command(patch_commands(), "install_patches", context); };

  auto first = install();
  ASSERT_TRUE(first) << first.error();
  // The command answers null as soon as the worker has been started; how the installation ended is
  // told later by the done event.
  EXPECT_EQ(*first, nullptr);
  auto second = install();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "The game is already being updated.");

  auto done = events->wait_for("patch-install-done");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->payload, json::parse("[true, null]"));
  // Progress events come from the same run, so the done event must be the last: after it a
  // listener need expect nothing more.
  EXPECT_EQ(events->events().back().name, "patch-install-done");
  EXPECT_EQ(read_file(game / "Data" / "slow.MPQ"), "0123456789");

  // Once the run has ended, the next one is accepted (and, with everything present, fetches nothing).
  auto third = install();
  ASSERT_TRUE(third) << third.error();
  auto done_events = [&] { return events->events_named("patch-install-done").size(); };
  // The first run's done event is still in the sink, so the count is watched instead of the name,
  // for at most 500 x 10 ms = 5 seconds.
  for (int i = 0; i < 500 && done_events() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(done_events(), 2u);
}

// The folder is looked up before a worker is started, so this failure is the command's own reply
// and no done event follows.
TEST(PatchCommand, FailsWithoutAWorkerWhenTheGameFolderIsUnknown) {
  testing::FakePlatform platform;
  platform.exe_path = make_error("No such file or directory");
  auto events = std::make_shared<testing::RecordingEventSink>();
  auto state = std::make_shared<AppState>();
  Workers workers(platform, state);
  auto result = testing::call_command(patch_commands(), "install_patches", {platform, events, state, workers});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No such file or directory");
  // That nothing happens can only be seen by waiting: a worker started by mistake gets 100 ms to
  // send an event.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(events->events().empty());
}

}  // namespace
}  // namespace frostmarch
