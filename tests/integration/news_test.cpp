// get_news: the first of three CDN documents that answers with valid UTF-8, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "news/news.hpp"
#include "support/fault_server.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

LauncherConfig config_for(const std::string& cdn_base) { return {cdn_base, "", "", "", "", ""}; }

// The object paths asked for, once nginx has logged every finished request (it logs each one just
// after the response has gone out, so the last line may lag behind the client).
std::vector<std::string> paths_asked(const testing::NginxCdn& cdn) {
  std::vector<std::string> lines = cdn.requests();
  for (int quiet = 0; quiet < 3; ++quiet) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (auto now = cdn.requests(); now.size() != lines.size()) lines = std::move(now), quiet = 0;
  }
  std::vector<std::string> paths;
  for (const std::string& line : lines) {
    const std::string prefix = "\"GET /wow-updates/";
    if (line.starts_with(prefix)) paths.push_back(line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size()));
  }
  return paths;
}

TEST(News, TakesTheFirstSourceThatAnswersWithValidText) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> documents;
    std::string news;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"only news.json", {{"news/news.json", R"([{"title":"a"}])"}}, R"([{"title":"a"}])",
       {"news/latest.md", "news/news.md", "news/news.json"}},
      {"empty latest.md", {{"news/latest.md", ""}, {"news/news.md", "second"}}, "", {"news/latest.md"}},
      {"latest.md not UTF-8", {{"news/latest.md", "caf\xE9"}, {"news/news.md", "caf\xC3\xA9"}}, "caf\xC3\xA9",
       {"news/latest.md", "news/news.md"}},
      {"byte-order mark and CR LF kept", {{"news/latest.md", "\xEF\xBB\xBF# News\r\n\r\nbody\r\n"}},
       "\xEF\xBB\xBF# News\r\n\r\nbody\r\n", {"news/latest.md"}},
      {"nothing there", {}, "", {"news/latest.md", "news/news.md", "news/news.json"}},
  };
  for (const auto& c : cases) {
    testing::NginxCdn cdn;
    for (const auto& [key, body] : c.documents) cdn.put(key, body);
    EXPECT_EQ(get_news(config_for(cdn.base_url())), c.news) << c.what;
    EXPECT_EQ(paths_asked(cdn), c.asked) << c.what;
  }
}

TEST(News, AServerErrorMovesOnToTheNextSource) {
  testing::FaultServer server;
  server.put("/cdn/news/latest.md", "broken");
  server.put("/cdn/news/news.md", "from news.md");
  server.script({{.status = 500}, {}});
  EXPECT_EQ(get_news(config_for(server.base_url() + "/cdn")), "from news.md");
}

TEST(News, NoReachableSourceGivesTheEmptyString) {
  EXPECT_EQ(get_news(config_for("https://127.0.0.1:1/wow-updates")), "");
}

}  // namespace
}  // namespace frostmarch
