// frostmarch-cdn patches and the deltas it publishes for files a release changes in place: made
// only where they are worth it, listed on the entry, and rebuilding the new file exactly when
// decoded as launchers decode them (libzstd with the previous content as prefix).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zstd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "integration/operator_tool_fixture.hpp"
#include "patches/remote_version.hpp"
#include "support/test_bytes.hpp"

namespace frostmarch {
namespace {

namespace fs = std::filesystem;
using frostmarch::testing::CliRun;
using frostmarch::testing::OperatorToolTest;
using frostmarch::testing::patterned_bytes;
using frostmarch::testing::read_file;
using frostmarch::testing::sha256_of;
using frostmarch::testing::write_file;
using ::testing::HasSubstr;

// 262144 bytes, so a delta has to stay near 128 KiB or below to pass the half-size check in
// expect_delta.
constexpr std::size_t kFileBytes = 256 * 1024;

// `content` as a realm changes a patch archive in place: a few bytes rewritten and new bytes
// inserted further on.
std::string changed_in_place(std::string content, std::uint32_t seed) {
  // For 262144 bytes this rewrites 64 bytes at offset 87381 and keeps the length. The insertion
  // then goes in at 174762 and makes 266240 bytes, moving everything behind it by 4096. Since seed
  // and seed + 1 are both used, callers keep their seeds apart.
  content.replace(content.size() / 3, 64, patterned_bytes(64, seed));
  content.insert(content.size() * 2 / 3, patterned_bytes(4096, seed + 1));
  return content;
}

// The new content a delta rebuilds from `base`, decoded as launchers decode it: one frame, the
// base as its prefix, a window of at most 2^31, the frame's content size stated.
std::string rebuild(const std::string& base, const std::string& delta) {
  ZSTD_DCtx* context = ZSTD_createDCtx();
  // By default libzstd refuses frames that need a window above 2^27, so the limit has to be raised
  // before decoding.
  EXPECT_FALSE(ZSTD_isError(ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, 31)));
  // The prefix is referenced, not copied, and serves for the next frame only. The base must stay
  // alive and unchanged until the decoding below is done.
  EXPECT_FALSE(ZSTD_isError(ZSTD_DCtx_refPrefix(context, base.data(), base.size())));
  // Both special results, unknown size and error, are the two highest values of the type, so one
  // comparison with the lower of them rules out both.
  const unsigned long long size = ZSTD_getFrameContentSize(delta.data(), delta.size());
  EXPECT_LT(size, ZSTD_CONTENTSIZE_ERROR) << "the frame states no content size";
  // Without a stated size the buffer stays empty instead of being sized from a special value.
  std::string rebuilt(size < ZSTD_CONTENTSIZE_ERROR ? size : 0, '\0');
  const std::size_t made = ZSTD_decompressDCtx(context, rebuilt.data(), rebuilt.size(), delta.data(), delta.size());
  EXPECT_FALSE(ZSTD_isError(made)) << ZSTD_getErrorName(made);
  ZSTD_freeDCtx(context);
  // A failed decoding gives the empty string, which the caller's comparison with the expected
  // content then reports as well.
  return ZSTD_isError(made) ? std::string() : rebuilt.substr(0, made);
}

// Publishes releases with the real tool into a folder under tmp_, then reads back version.json and
// the objects beside it. Tests pass the CDN folder to each helper, so one test can keep several
// CDNs apart.
class PatchDeltaTest : public OperatorToolTest {
 protected:
  // Publishes `files` (place → content) as release `label` into the CDN folder under `out`.
  CliRun publish(const fs::path& out, const std::string& label, const std::map<std::string, std::string>& files,
                 std::vector<std::string> extra = {}) {
    // The name holds both the CDN folder and the label, because the tool is given the whole
    // folder: sources shared between releases would add files to a later one.
    const fs::path folder = tmp_ / ("release-" + out.filename().string() + "-" + label);
    for (const auto& [place, content] : files) write_file(folder / place, content);
    std::vector<std::string> args{"patches", folder.string(), "--version", label, "--out", out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }

  // version.json lists the newest release first, so 0 is the one published last and 1 the one
  // before it.
  static nlohmann::json release(const fs::path& out, std::size_t newest_first) {
    return nlohmann::json::parse(read_file(out / "wow-updates/version.json"))["versions"][newest_first];
  }

  // Looks an entry up by dest, its place in the game folder. The name would not do, because it is
  // the object's key and carries the label of the release that uploaded it, as in
  // patches/2/Data/patch-4.MPQ.
  static nlohmann::json entry(const nlohmann::json& release, const std::string& place) {
    for (const auto& file : release["files"])
      if (file["dest"] == place) return file;
    // ASSERT macros need a function returning void, so the failure is recorded here and an empty
    // value returned.
    ADD_FAILURE() << place << " is not listed";
    return {};
  }

  // The delta objects under the CDN folder, by key.
  static std::set<std::string> delta_objects(const fs::path& out) {
    // Keys are relative to wow-updates and use forward slashes, the same form as the names in
    // version.json, so the two can be compared directly.
    std::set<std::string> keys;
    const fs::path objects = out / "wow-updates";
    for (const auto& item : fs::recursive_directory_iterator(objects))
      if (item.path().extension() == ".zst") keys.insert(item.path().lexically_relative(objects).generic_string());
    return keys;
  }

  // The delta listed on `file`: its members as the shared format fixes them, its object as they
  // describe it, and what it rebuilds from `base`.
  void expect_delta(const fs::path& out, const nlohmann::json& file, const std::string& base,
                    const std::string& rebuilt) {
    ASSERT_TRUE(file.contains("deltas")) << file.dump();
    ASSERT_EQ(file["deltas"].size(), 1u) << file.dump();
    const nlohmann::json& delta = file["deltas"][0];
    const std::string from = sha256_of(base);
    // The size and sha256 are copied from the delta itself, so this line only proves that no
    // member is missing or extra and that the first two are right. Their values are checked
    // against the object below.
    EXPECT_EQ(delta, (nlohmann::json{{"from_sha256", from},
                                     {"name", file["name"].get<std::string>() + ".from-" + from.substr(0, 16) + ".zst"},
                                     {"size", delta["size"]},
                                     {"sha256", delta["sha256"]}}));
    const std::string object = read_file(out / "wow-updates" / delta["name"].get<std::string>());
    EXPECT_EQ(delta["size"], object.size());
    EXPECT_EQ(delta["sha256"], sha256_of(object));
    // A delta is only worth listing at half the new file or less: for 266240 bytes that is 133120.
    EXPECT_LE(object.size(), rebuilt.size() / 2);
    // Compared inside EXPECT_TRUE so that a failure does not print hundreds of kilobytes.
    EXPECT_TRUE(rebuild(base, object) == rebuilt) << file["name"] << " does not rebuild exactly";
    EXPECT_EQ(file["size"], rebuilt.size());
    EXPECT_EQ(file["sha256"], sha256_of(rebuilt));
  }
};

TEST_F(PatchDeltaTest, FilesChangedInPlaceGetADeltaWhenItIsSmallAndTheirBaseIsIntact) {
  const std::string changed = patterned_bytes(kFileBytes, 1);
  const std::string replaced = patterned_bytes(kFileBytes, 2);
  const std::string kept = patterned_bytes(kFileBytes, 3);
  const std::string locale = patterned_bytes(kFileBytes, 4);
  const std::map<std::string, std::string> first{{"Data/patch-4.MPQ", changed},
                                                 {"Data/patch-5.MPQ", replaced},
                                                 {"Data/patch-6.MPQ", kept},
                                                 {"Data/enUS/patch-enUS-4.MPQ", locale}};
  // One file for each outcome: patch-4 and the locale patch change in place, patch-5 gets wholly
  // new content, patch-6 stays the same and patch-7 has no earlier content. Only the first two can
  // gain a delta.
  const std::map<std::string, std::string> second{{"Data/patch-4.MPQ", changed_in_place(changed, 10)},
                                                  {"Data/patch-5.MPQ", patterned_bytes(kFileBytes, 20)},
                                                  {"Data/patch-6.MPQ", kept},
                                                  {"Data/enUS/patch-enUS-4.MPQ", changed_in_place(locale, 30)},
                                                  {"Data/patch-7.MPQ", patterned_bytes(kFileBytes, 40)}};
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // Runs between the two releases and may alter what the first one left on the CDN.
    std::function<void(const fs::path& objects)> before_second;
    std::set<std::string> with_delta;  // places
    std::string warning;
  };
  const std::vector<Case> cases{
      {"deltas", {}, [](const fs::path&) {}, {"Data/patch-4.MPQ", "Data/enUS/patch-enUS-4.MPQ"}, ""},
      {"--no-deltas", {"--no-deltas"}, [](const fs::path&) {}, {}, ""},
      {"a previous object that is not its listed content",
       {},
       [](const fs::path& objects) {
         std::string altered = read_file(objects / "patches/1/Data/patch-4.MPQ");
         // One flipped bit keeps the size, so only the hash can show that the object is no longer
         // what its entry lists.
         altered[7] = static_cast<char>(altered[7] ^ 1);
         write_file(objects / "patches/1/Data/patch-4.MPQ", altered);
       },
       {"Data/enUS/patch-enUS-4.MPQ"},
       "patches/2/Data/patch-4.MPQ: no delta: the previous release's patches/1/Data/patch-4.MPQ is not the "
       "content its entry lists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a CDN folder of its own, so both releases start from nothing.
    const fs::path out = tmp_ / c.name;
    ASSERT_EQ(publish(out, "1", first).exit_code, 0);
    c.before_second(out / "wow-updates");
    const CliRun published = publish(out, "2", second, c.options);
    ASSERT_EQ(published.exit_code, 0) << published.err;
    // Standard error must be empty exactly when no warning is due. A file passed over merely
    // because its delta would be too large is thus not reported.
    EXPECT_EQ(published.err.empty(), c.warning.empty()) << published.err;
    if (!c.warning.empty()) {
      EXPECT_THAT(published.err, HasSubstr(c.warning));
    }

    // Launchers that know nothing of deltas read the list as before.
    auto object = json::parse_object(read_file(out / "wow-updates/version.json"));
    ASSERT_TRUE(object.ok());
    EXPECT_TRUE(RemoteVersion::read(*object).ok());

    const nlohmann::json newest = release(out, 0);
    std::set<std::string> expected_objects;
    for (const auto& [place, content] : second) {
      const nlohmann::json file = entry(newest, place);
      if (!c.with_delta.contains(place)) {
        EXPECT_FALSE(file.contains("deltas")) << file.dump();
        continue;
      }
      // The base is looked up in the first release, so with_delta may name only places that both
      // releases have.
      expect_delta(out, file, first.at(place), content);
      expected_objects.insert(file["deltas"][0]["name"].get<std::string>());
    }
    // Also catches deltas that were made, found not worth it and left on the CDN without an entry.
    EXPECT_EQ(delta_objects(out), expected_objects);
  }
}

TEST_F(PatchDeltaTest, AThirdReleaseChainsFromTheSecondAndCarriedEntriesKeepTheirDeltas) {
  const fs::path out = tmp_ / "cdn";
  const std::string one = patterned_bytes(kFileBytes, 1);
  const std::string two = changed_in_place(one, 10);
  // Built on the second content, not the first, so the delta checked below has to start from
  // release 2. It is the only one listed: there is none from release 1.
  const std::string three = changed_in_place(two, 20);
  const std::string locale_one = patterned_bytes(kFileBytes, 2);
  const std::string locale_two = changed_in_place(locale_one, 30);
  ASSERT_EQ(publish(out, "1", {{"Data/patch-4.MPQ", one}, {"Data/enUS/patch-enUS-4.MPQ", locale_one}}).exit_code, 0);
  ASSERT_EQ(publish(out, "2", {{"Data/patch-4.MPQ", two}, {"Data/enUS/patch-enUS-4.MPQ", locale_two}}).exit_code, 0);
  // The folder of release 3 holds only patch-4. The locale patch comes into the list through
  // --carry-forward alone.
  const CliRun third = publish(out, "3", {{"Data/patch-4.MPQ", three}}, {"--carry-forward"});
  ASSERT_EQ(third.exit_code, 0) << third.err;

  expect_delta(out, entry(release(out, 0), "Data/patch-4.MPQ"), two, three);
  // The whole entry must be equal, so it still points at the object and the delta uploaded with
  // release 2.
  EXPECT_EQ(entry(release(out, 0), "Data/enUS/patch-enUS-4.MPQ"), entry(release(out, 1), "Data/enUS/patch-enUS-4.MPQ"));
  // Publishing release 3 must leave the entry and objects of release 2 as they were.
  expect_delta(out, entry(release(out, 1), "Data/patch-4.MPQ"), one, two);
}

// Withdrawing a release takes its deltas along, but not what a later release still lists: a file
// carried forward from it and the delta on that file's entry.
TEST_F(PatchDeltaTest, AWithdrawnReleaseTakesItsDeltasButLeavesWhatLaterReleasesList) {
  const fs::path out = tmp_ / "cdn";
  const std::string patch = patterned_bytes(kFileBytes, 1);
  const std::string locale = patterned_bytes(kFileBytes, 2);
  ASSERT_EQ(publish(out, "1", {{"Data/patch-4.MPQ", patch}, {"Data/enUS/patch-enUS-4.MPQ", locale}}).exit_code, 0);
  ASSERT_EQ(publish(out, "2", {{"Data/patch-4.MPQ", changed_in_place(patch, 10)},
                               {"Data/enUS/patch-enUS-4.MPQ", changed_in_place(locale, 20)}})
                .exit_code,
            0);
  ASSERT_EQ(publish(out, "3", {{"Data/patch-4.MPQ", changed_in_place(patch, 30)}}, {"--carry-forward"}).exit_code, 0);
  // Read before the withdrawal, since the entries of release 2 can no longer be looked up
  // afterwards.
  const nlohmann::json second = release(out, 1);
  const nlohmann::json carried = entry(second, "Data/enUS/patch-enUS-4.MPQ");
  const nlohmann::json replaced = entry(second, "Data/patch-4.MPQ");

  const CliRun withdrawn = run({"patches", "withdraw", "2", "--out", out.string()});
  ASSERT_EQ(withdrawn.exit_code, 0) << withdrawn.err;
  const fs::path objects = out / "wow-updates";
  // Release 3 still lists the locale entry it carried over, so that object and its delta stay. It
  // has its own patch-4, which leaves release 2's object and delta without a listing, and both
  // must go.
  for (const auto& [key, kept] : std::vector<std::pair<std::string, bool>>{
           {carried["name"].get<std::string>(), true},
           {carried["deltas"][0]["name"].get<std::string>(), true},
           {replaced["name"].get<std::string>(), false},
           {replaced["deltas"][0]["name"].get<std::string>(), false},
       })
    EXPECT_EQ(fs::exists(objects / key), kept) << key;
  EXPECT_THAT(withdrawn.out, HasSubstr(replaced["deltas"][0]["name"].get<std::string>() + " removed"));
}

}  // namespace
}  // namespace frostmarch
