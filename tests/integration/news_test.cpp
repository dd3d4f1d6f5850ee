// get_news: the first of three CDN documents that answers with valid UTF-8, byte for byte.
#include <gtest/gtest.h>

#include "news/news.hpp"
#include "support/fault_server.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

LauncherConfig config_for(const std::string& cdn_base) { return {cdn_base, "", "", "", "", ""}; }

std::vector<std::string> paths_asked(const std::filesystem::path& access_log) {
  std::vector<std::string> paths;
  std::istringstream log(testing::read_file(access_log));
  for (std::string line; std::getline(log, line);) {
    const auto start = line.find("GET /wow-updates/");
    if (start != std::string::npos) paths.push_back(line.substr(start + 17, line.find(' ', start + 4) - start - 17));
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
    EXPECT_EQ(paths_asked(cdn.access_log()), c.asked) << c.what;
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
