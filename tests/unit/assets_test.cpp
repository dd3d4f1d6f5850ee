/*
 * Checks how request targets become embedded files and how those become responses. Most tests run
 * on a small table that the fixture compresses with Brotli, so a lookup has to find the key and
 * also unpack the content. Other tests feed in damaged entries, ask for a content type directly,
 * or go through the launcher's real table. Together they pin the order of fallbacks: the exact
 * key, added endings, the index page, then an error status.
 */
#include "app/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace frostmarch {
namespace {

// size goes in as the capacity and comes back as the compressed length, so the buffer is cut to it
// afterwards. The 16 spare bytes keep the buffer from being empty.
std::vector<unsigned char> brotli(const std::string& text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// Real signatures followed by plain text: enough for a check of the leading bytes, though neither
// is a decodable image.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "png-body";
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg-body";

// A small table shaped like the launcher's, plus entries that exercise the fallbacks.
class AssetLookupTest : public ::testing::Test {
 protected:
  // The entries are built in a second pass, once keys_ and data_ have stopped growing. Anything an
  // entry refers to in them would otherwise move when the vectors reallocate.
  AssetLookupTest() {
    add("/index.html", "<!doctype html>page");
    add("/src/main.js", "console.log('main')");
    add("/src/style.css", "body{}");
    add("/src/images/news/news1.png", kPng);
    add("/src/images/wow-lich-bg.jpeg", kJpeg);
    add("/src/images/README.md", "# images");
    add("/docs.html", "<p>docs</p>");
    add("/guide/index.html", "<p>guide</p>");
    add("/a b.js", "spaced");
    add("/src/images/photo.png", kJpeg);  // extension says PNG, content says JPEG
    add("/src/images/mislabel.jpeg", kPng);
    for (std::size_t i = 0; i < keys_.size(); ++i) files_.push_back({keys_[i], data_[i]});
  }
  void add(std::string key, const std::string& content) {
    keys_.push_back(std::move(key));
    data_.push_back(brotli(content));
  }
  AssetTable table() const { return AssetTable(files_); }

  std::vector<std::string> keys_;
  std::vector<std::vector<unsigned char>> data_;
  std::vector<EmbeddedFile> files_;
};

// Compares keys only, so a miss shows up as "/index.html". "/guide/" goes through several steps:
// the slash is dropped, "/guide" is no key, there is no "/guide.html", and "/guide/index.html"
// matches. "/src/style.css//" keeps one slash after the trimming and therefore ends at the page.
TEST_F(AssetLookupTest, ResolvesRequestTargetsToKeys) {
  struct Case {
    const char* target;
    const char* key;
  };
  const Case cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/src/images/news/news1.png", "/src/images/news/news1.png"},
      {"src/images/news/news1.png", "/src/images/news/news1.png"},  // without the leading slash
      {"/src/main.js?v=3", "/src/main.js"},
      {"/src/main.js#top", "/src/main.js"},
      {"/src/main.js?v=3#top", "/src/main.js"},
      {"/src/style.css/", "/src/style.css"},          // one trailing slash removed
      {"/src/style.css//", "/index.html"},            // only one
      {"/a%20b.js", "/a b.js"},                       // percent escapes decoded
      {"/src%2Fmain.js", "/src/main.js"},
      {"/src/main%2ejs", "/src/main.js"},
      {"/a%2", "/index.html"},                        // malformed escape kept, then not found
      {"/docs", "/docs.html"},                        // + ".html"
      {"/guide", "/guide/index.html"},                // + "/index.html"
      {"/guide/", "/guide/index.html"},
      {"/src/images/missing.png", "/index.html"},     // anything else gets the page
      {"/SRC/MAIN.JS", "/index.html"},                // keys are case-sensitive
      {"/?x=1", "/index.html"},
  };
  const AssetTable assets = table();
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_asset_key(c.target, assets), c.key) << "target: " << c.target;
  }
}

// Leading bytes win over the name: photo.png holds JPEG data and must be served as image/jpeg, and
// mislabel.jpeg the other way round. Content without an image signature gets its type from the
// extension of the key found, not of the target, so the missing PNG is answered as text/html with
// status 200.
TEST_F(AssetLookupTest, AnswersWithContentTypeByImageContentThenExtension) {
  struct Case {
    const char* target;
    const char* type;
    std::string body;
  };
  const Case cases[] = {
      {"/", "text/html", "<!doctype html>page"},
      {"/src/main.js?cache=1", "text/javascript", "console.log('main')"},
      {"/src/style.css", "text/css", "body{}"},
      {"/src/images/news/news1.png", "image/png", kPng},
      {"/src/images/wow-lich-bg.jpeg", "image/jpeg", kJpeg},
      {"/src/images/photo.png", "image/jpeg", kJpeg},
      {"/src/images/mislabel.jpeg", "image/png", kPng},
      {"/src/images/README.md", "text/markdown", "# images"},
      {"/src/images/missing.png", "text/html", "<!doctype html>page"},
      {"/docs", "text/html", "<p>docs</p>"},
  };
  const AssetTable assets = table();
  for (const Case& c : cases) {
    const AssetResponse response = answer_asset_request(c.target, assets);
    EXPECT_EQ(response.status, 200) << c.target;
    EXPECT_EQ(response.content_type, c.type) << c.target;
    EXPECT_EQ(response.body, c.body) << c.target;
  }
}

// "plain" carries no image signature, so the extension decides. An unknown extension, or none at
// all, gives the general binary type.
TEST(AssetContentType, FallsBackToExtensionAndThenToBinary) {
  EXPECT_EQ(asset_content_type("/x.jpg", "plain"), "image/jpeg");
  EXPECT_EQ(asset_content_type("/x.bin", "plain"), "application/octet-stream");
  EXPECT_EQ(asset_content_type("/x", ""), "application/octet-stream");
}

// A lookup answers on two levels: the outer optional says whether the key exists, the inner result
// whether its content could be unpacked.
TEST(AssetTableLookup, ReportsMissingKeysAndDamagedEntries) {
  const std::vector<unsigned char> garbage{0xFF, 0xFF, 0xFF, 0xFF};
  const std::vector<unsigned char> good = brotli("hello world");
  // Without its last two bytes the stream never reaches its end. That has to count as an error,
  // not as a shorter text.
  const std::vector<unsigned char> truncated(good.begin(), good.end() - 2);
  const EmbeddedFile files[] = {{"/bad", garbage}, {"/good", good}, {"/cut", truncated}};
  const AssetTable assets(files);

  EXPECT_FALSE(assets.lookup("/none").has_value());
  ASSERT_TRUE(assets.lookup("/good").has_value());
  EXPECT_EQ(assets.lookup("/good")->value(), "hello world");
  EXPECT_FALSE(assets.lookup("/bad")->ok());
  EXPECT_FALSE(assets.lookup("/cut")->ok());
  // A key that exists but cannot be unpacked gives 500; the fallback to the page is for keys that
  // are not found.
  EXPECT_EQ(answer_asset_request("/bad", assets).status, 500);
  // Without a page in the table there is nothing to fall back to.
  EXPECT_EQ(answer_asset_request("/elsewhere", assets).status, 404);
}

// Status 200 alone would not prove that a key exists, because a missing one is answered with the
// page. The type check closes that gap: for every key but the page itself the expected type
// differs from text/html. The size check catches additional files, so a new asset needs a row
// here.
TEST(LauncherPageFiles, HoldsTheTenKeysWithTheirTypes) {
  const AssetTable assets(launcher_page_files());
  struct Case {
    const char* key;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/src/main.js", "text/javascript"},
      {"/src/style.css", "text/css"},
      {"/src/images/globe.png", "image/png"},
      {"/src/images/bug.png", "image/png"},
      {"/src/images/setting.png", "image/png"},
      {"/src/images/wow-frostmarch-logo.png", "image/png"},
      {"/src/images/wow-lich-bg.jpeg", "image/jpeg"},
      {"/src/images/news/news1.png", "image/png"},
      {"/src/images/README.md", "text/markdown"},
  };
  EXPECT_EQ(launcher_page_files().size(), std::size(cases));
  for (const Case& c : cases) {
    const AssetResponse response = answer_asset_request(c.key, assets);
    EXPECT_EQ(response.status, 200) << c.key;
    EXPECT_EQ(response.content_type, c.type) << c.key;
  }
  // The script bundle holds DOMPurify, with which the news dialog sanitises news bodies.
  const std::string script = answer_asset_request("/src/main.js", assets).body;
  EXPECT_NE(script.find("@license DOMPurify"), std::string::npos);
}

}  // namespace
}  // namespace frostmarch
