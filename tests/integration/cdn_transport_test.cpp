// Only HTTPS brings the launcher its files: redirects that leave HTTPS are refused before anything
// is fetched from their target, a plain http:// CDN is refused unless it is this computer's own
// loopback address, and a failure is retried on what the transfer ended with, never on words in
// its address. Against real nginx on loopback.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client_install/client_manifest.hpp"
#include "net/transfer.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::NginxCdn;
using testing::TempFolder;

std::size_t count_of(const std::string& log, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++count;
  return count;
}

TEST(CdnTransport, RedirectsAreFollowedOnlyOverHttps) {
  // What a plain-HTTP server would hand out in the CDN's place.
  NginxCdn plain({.tls = false});
  plain.put("version.json", R"({"from": "plain http"})");
  const std::string gopher = "gopher://127.0.0.1:" + std::to_string(plain.port()) + "/wow-updates/version.json";
  NginxCdn cdn({.redirects = {{"to-http.json", plain.base_url() + "/version.json"},
                              {"to-file.json", "file:///etc/hostname"},
                              {"to-gopher.json", gopher}}});
  cdn.put("real.json", R"({"from": "https"})");
  // The same server under its other name: another host as far as the client can tell.
  NginxCdn hop({.redirects = {{"to-other-host.json", "https://localhost:" + std::to_string(cdn.port()) + "/wow-updates/real.json"}}});
  // Each test server has a CA of its own: trust both.
  TempFolder trust;
  testing::write_file(trust.path() / "ca.pem", testing::read_file(cdn.ca_file()) + testing::read_file(hop.ca_file()));
  ::setenv("SSL_CERT_FILE", (trust.path() / "ca.pem").c_str(), 1);

  auto followed = fetch_json_object(hop.base_url(), "to-other-host.json");
  ASSERT_TRUE(followed) << followed.error();
  EXPECT_EQ(followed->required_string("from").value(), "https");

  for (const std::string key : {"to-http.json", "to-file.json", "to-gopher.json"}) {
    auto document = fetch_json_object(cdn.base_url(), key);
    ASSERT_FALSE(document) << key;
    EXPECT_EQ(document.error_kind(), ErrorKind::Insecure) << key;
    EXPECT_EQ(document.failure().place, cdn.base_url() + "/" + key);
    EXPECT_EQ(document.error().rfind("error following redirect for url (" + cdn.base_url() + "/" + key + "): ", 0), 0u)
        << document.error();
    EXPECT_NE(document.error().find("which is not HTTPS"), std::string::npos) << document.error();
  }
  // A download refused the same way writes nothing.
  TempFolder dir;
  auto downloaded = download_resumable(cdn.base_url(), "to-http.json", dir.path() / "version.json");
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error_kind(), ErrorKind::Insecure);
  EXPECT_EQ(testing::read_file(dir.path() / "version.json"), "");
  EXPECT_EQ(plain.requests().size(), 0u) << plain.request_log();
}

TEST(CdnTransport, PlainHttpOnlyFromThisComputersLoopbackAddress) {
  auto refused = fetch_json_object("http://cdn.frostmarch.example/wow-updates", "version.json");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error_kind(), ErrorKind::Insecure);
  EXPECT_EQ(refused.error(),
            "The CDN address http://cdn.frostmarch.example/wow-updates/version.json is not an https:// address, and the "
            "launcher fetches game files only over HTTPS (plain http:// only from this computer's own loopback "
            "address). The realm's cdnBaseUrl needs an https:// address.");

  NginxCdn local({.tls = false});
  local.put("version.json", R"({"latest": "3.3.5.1"})");
  for (const std::string& host : {"127.0.0.1", "localhost"}) {
    auto document = fetch_json_object("http://" + host + ":" + std::to_string(local.port()) + "/wow-updates", "version.json");
    ASSERT_TRUE(document) << host << ": " << document.error();
    EXPECT_EQ(document->required_string("latest").value(), "3.3.5.1");
  }
}

// The words the launcher once looked for in failure texts ("connection", "timeout", "network", ...)
// in the CDN's path change nothing: a 404 is one request and "not found".
TEST(CdnTransport, A404UnderAPathOfRetryWordsFailsAfterOneRequest) {
  NginxCdn cdn;
  const std::string wordy = "connection/timed-out/timeout/reset/refused/network/broken-pipe/eof/connection-aborted/"
                            "body-error/request-or-response-body/error-sending-request/sending-request-for-url";
  const std::string base = cdn.base_url() + "/" + wordy;
  TempFolder dir;
  auto downloaded = download_resumable(base, "Data/patch-4.MPQ", dir.path() / "patch-4.MPQ");
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error(), "404 Not Found " + base + "/Data/patch-4.MPQ");
  EXPECT_EQ(downloaded.error_kind(), ErrorKind::NotFound);
  EXPECT_EQ(downloaded.failure().place, base + "/Data/patch-4.MPQ");
  EXPECT_EQ(count_of(cdn.request_log(), "patch-4.MPQ"), 1u) << cdn.request_log();

  LauncherConfig config;
  config.cdnBaseUrl = base;
  config.clientManifestKey = "client/client.json";
  auto manifest = fetch_client_manifest(config, DownloadKind::Full);
  ASSERT_FALSE(manifest);
  EXPECT_EQ(manifest.error_kind(), ErrorKind::NotFound);
  EXPECT_EQ(manifest.error().rfind("Client manifest not found (404).", 0), 0u) << manifest.error();
}

}  // namespace
}  // namespace frostmarch
