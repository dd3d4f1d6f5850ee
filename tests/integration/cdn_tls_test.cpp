// The transfer operations against real nginx over TLS, trusted through SSL_CERT_FILE.
#include <gtest/gtest.h>

#include <cstdlib>

#include "net/transfer.hpp"
#include "support/nginx_cdn.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"

namespace frostmarch {
namespace {

using testing::NginxCdn;
using testing::patterned_bytes;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(CdnOverTls, ResumesAPartialFileWithARangeRequest) {
  NginxCdn cdn;
  const std::string object = patterned_bytes(300'000);
  cdn.put("client/client.zip", object);
  TempFolder dir;
  const auto dest = dir.path() / "client.zip";
  write_file(dest, object.substr(0, 123'456));

  auto result = download_resumable(cdn.base_url(), "client/client.zip", dest);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, object.size());
  EXPECT_EQ(read_file(dest), object);
  EXPECT_NE(cdn.request_log().find("\" 206 "), std::string::npos);
}

TEST(CdnOverTls, RangeFromTheEndOfACompleteFileFinishesTheTransfer) {
  // nginx answers 416 with "bytes */10": the file on disk already holds the whole object.
  NginxCdn cdn;
  cdn.put("client/client.zip", "0123456789");
  TempFolder dir;
  write_file(dir.path() / "client.zip", "0123456789");
  auto result = download_resumable(cdn.base_url(), "client/client.zip", dir.path() / "client.zip");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, 10u);
  EXPECT_EQ(read_file(dir.path() / "client.zip"), "0123456789");
}

TEST(CdnOverTls, RangeBeyondTheObjectStartsTheFileAgain) {
  // A file longer than the object is not a complete copy of it: nginx's 416 names the object's
  // size, and the object is fetched from its start rather than failing on every retry.
  NginxCdn cdn;
  cdn.put("client/client.zip", "0123456789");
  TempFolder dir;
  write_file(dir.path() / "client.zip", "0123456789AB");
  auto result = download_resumable(cdn.base_url(), "client/client.zip", dir.path() / "client.zip");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, 10u);
  EXPECT_EQ(read_file(dir.path() / "client.zip"), "0123456789");
}

TEST(CdnOverTls, UntrustedCertificateIsASendingErrorNotWorthRepeating) {
  NginxCdn cdn;
  cdn.put("client/client.json", "{}");
  ASSERT_TRUE(fetch_json_object(cdn.base_url(), "client/client.json"));
  ::setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", 1);
  auto result = fetch_json_object(cdn.base_url(), "client/client.json");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind("error sending request for url (" + cdn.base_url() +
                                 "/client/client.json): the server's certificate was not accepted (",
                                 0),
            0u)
      << result.error();
  EXPECT_EQ(result.error_kind(), ErrorKind::Untrusted);
}

}  // namespace
}  // namespace frostmarch
