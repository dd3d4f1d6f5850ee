// CDN documents built to exhaust the launcher: far too large, too wide or too deep. Each ends in a
// clear text, and the CLI that read them stays within a modest amount of memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "net/transfer.hpp"
#include "support/cli_runner.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using ::testing::HasSubstr;

// Far above what reading at most one document of kMaxDocumentBytes needs, far below what reading
// any of the documents below whole would take.
constexpr long kMemoryBoundKib = 64 * 1024;

class CdnLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_file(game_ / "config.json", R"({"cdnBaseUrl":")" + cdn_.base_url() + R"("})");
  }

  testing::CliRun run(const std::string& command) {
    testing::CliOptions options;
    return testing::run_cli({"--game-dir", game_.path().string(), command}, options);
  }

  testing::NginxCdn cdn_;
  testing::TempFolder game_;
};

TEST_F(CdnLimits, OversizedWideAndDeepDescriptorsFailClearlyInBoundedMemory) {
  const std::string release = R"({"version":"1.0.1","file":"launcher/x","padding":)";
  std::string wide = release + "[0";
  while (wide.size() < kMaxDocumentBytes - 3) wide += ",0";
  std::string deep = release + std::string(kMaxDocumentBytes - release.size() - 1, '[');
  struct Case {
    const char* what;
    std::function<void()> publish;
    std::string error;
  };
  const Case cases[] = {
      {"64 MiB descriptor",
       [&] {
         cdn_.put("launcher/latest.json", "");
         std::filesystem::resize_file(cdn_.objects() / "launcher/latest.json", 64u << 20);
       },
       document_too_large_text(cdn_.base_url() + "/launcher/latest.json")},
      {"two million values", [&] { cdn_.put("launcher/latest.json", wide + "]}"); }, "too many values (more than 100000)"},
      {"four million brackets", [&] { cdn_.put("launcher/latest.json", deep); }, "recursion limit exceeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.publish();
    const testing::CliRun outcome = run("check_launcher_update");
    EXPECT_EQ(outcome.exit_code, 1) << outcome.out << outcome.err;
    EXPECT_THAT(outcome.error(), HasSubstr(c.error));
    EXPECT_LT(outcome.peak_memory_kib, kMemoryBoundKib);
    std::cout << "[ measured ] " << c.what << ": peak " << outcome.peak_memory_kib << " KiB\n";
  }
}

TEST_F(CdnLimits, AnOversizedNewsDocumentGivesWayToTheNext) {
  cdn_.put("news/latest.md", "");
  std::filesystem::resize_file(cdn_.objects() / "news/latest.md", 64u << 20);
  cdn_.put("news/news.md", "# Realm news");
  const testing::CliRun outcome = run("get_news");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.result(), "# Realm news");
  EXPECT_LT(outcome.peak_memory_kib, kMemoryBoundKib);
}

}  // namespace
}  // namespace frostmarch
