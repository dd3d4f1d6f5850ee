// check_patch_status: the files of the newest release against the game folder, the label from a
// second look at the list.
#include <gtest/gtest.h>

#include "patches/patch_status.hpp"
#include "support/fault_server.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::FaultResponse;

// All rows run against one game folder and one server, and only the published list changes, so a
// row's result comes from its JSON alone.
TEST(PatchStatus, ReportsAnUpdateOnlyWhenAFileOfTheNewestReleaseIsMissingOrEmpty) {
  struct Case {
    const char* what;
    std::string list;
    bool available;
    std::optional<std::string> latest;
  };
  // An entry without "dest" is looked for under Data, which is why present.MPQ counts as present
  // in the third row. A "dest" is a path from the game folder itself. The label comes back exactly
  // as published: the trailing space of "2 " must survive.
  const Case cases[] = {
      {"no releases", R"({"versions":[]})", false, std::nullopt},
      {"no files key", R"({"versions":[{"version":"2"}]})", false, std::nullopt},
      {"all present", R"({"versions":[{"version":"2","files":[{"name":"present.MPQ"}]}]})", false, std::nullopt},
      {"one missing", R"({"versions":[{"version":"2 ","files":[{"name":"present.MPQ"},{"name":"missing.MPQ"}]}]})",
       true, "2 "},
      {"one empty", R"({"versions":[{"version":"3","files":[{"name":"x","dest":"Data/empty.MPQ"}]}]})", true, "3"},
      {"older releases are not looked at", R"({"versions":[{"version":"4"},{"version":"3","files":[{"name":"m.MPQ"}]}]})",
       false, std::nullopt},
      {"unreadable list", R"({"versions":[{"version":"4"},{"files":[]}]})", false, std::nullopt},
  };
  testing::TempFolder game;
  testing::write_file(game / "Data" / "present.MPQ", "p");
  // A file of zero bytes counts as absent, so the "one empty" row expects an update although the
  // path exists.
  testing::write_file(game / "Data" / "empty.MPQ", "");
  testing::FaultServer server;
  const LauncherConfig config{server.base_url() + "/cdn", "", "", "", "", ""};
  for (const auto& c : cases) {
    server.put("/cdn/version.json", c.list);
    const PatchStatus status = check_patch_status(game.path(), config);
    EXPECT_EQ(status.update_available, c.available) << c.what;
    EXPECT_EQ(status.latest_version, c.latest) << c.what;
  }
}

// The check reads version.json twice: the first answer decides whether an update exists, the
// second supplies the label. Here the first is normal and the second a 500, so update_available
// stays true while latest_version is empty.
TEST(PatchStatus, AFailedSecondLookKeepsTheUpdateWithoutALabel) {
  testing::TempFolder game;
  testing::FaultServer server;
  server.put("/cdn/version.json", R"({"versions":[{"version":"2","files":[{"name":"missing.MPQ"}]}]})");
  FaultResponse ok;
  FaultResponse failure;
  failure.status = 500;
  server.script({ok, failure});
  const PatchStatus status = check_patch_status(game.path(), {server.base_url() + "/cdn", "", "", "", "", ""});
  EXPECT_TRUE(status.update_available);
  EXPECT_EQ(status.latest_version, std::nullopt);
  // Exactly two requests also shows that the failed second look is not repeated.
  EXPECT_EQ(server.requests().size(), 2u);
}

// Nothing is expected to listen on port 1 of the loopback address, so no list can be read. The
// caller then sees the same values as for an up-to-date game.
TEST(PatchStatus, AnUnreachableCdnMeansNoUpdate) {
  testing::TempFolder game;
  const PatchStatus status = check_patch_status(game.path(), {"https://127.0.0.1:1/wow-updates", "", "", "", "", ""});
  EXPECT_FALSE(status.update_available);
  EXPECT_EQ(status.latest_version, std::nullopt);
}

}  // namespace
}  // namespace frostmarch
