// Proves the Windows dependency build end to end: every library links statically into one
// program, curl speaks HTTPS through Schannel, and OpenSSL digests and verifies signatures.
//
//   windows-smoke URL CA_FILE OTHER_CA_FILE
//
// Fetches URL trusting OTHER_CA_FILE, which must fail, and trusting CA_FILE (the server's CA),
// printing the body's SHA-256. Exits 0 only when every check holds.
//
// With no CA option curl leaves the check to Schannel and the Windows certificate store. Wine's
// Schannel checks no certificate chain at all, so that path cannot be proven here: the program
// only shows what it does under the system it runs on.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// curl first: bzlib.h includes windows.h, which must follow winsock2.h.
#include <curl/curl.h>

#include <brotli/decode.h>
#include <bzlib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>
#include <zstd.h>

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

struct Download {
  EVP_MD_CTX* digest = EVP_MD_CTX_new();
  size_t bytes = 0;
  Download() { EVP_DigestInit_ex(digest, EVP_sha256(), nullptr); }
  ~Download() { EVP_MD_CTX_free(digest); }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* download = static_cast<Download*>(user);
  EVP_DigestUpdate(download->digest, data, size * count);
  download->bytes += size * count;
  return size * count;
}

std::string hex(const unsigned char* bytes, size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0f];
  }
  return text;
}

// Returns curl's result; on success prints the body's size and SHA-256.
CURLcode fetch(const char* url, const char* ca_file) {
  CURL* easy = curl_easy_init();
  Download download;
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(easy, CURLOPT_URL, url);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &download);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  if (ca_file) curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file);
  const CURLcode result = curl_easy_perform(easy);
  if (result == CURLE_OK) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(download.digest, digest, &length);
    std::printf("body %zu bytes sha256 %s\n", download.bytes, hex(digest, length).c_str());
  } else {
    std::printf("curl: %s (%d): %s\n", curl_easy_strerror(result), result, error);
  }
  curl_easy_cleanup(easy);
  return result;
}

const char* default_ca_file_of_a_handle() {
  CURL* easy = curl_easy_init();
  char* ca_file = nullptr;
  curl_easy_getinfo(easy, CURLINFO_CAINFO, &ca_file);
  curl_easy_cleanup(easy);
  return ca_file;
}

// RFC 8032, section 7.1, test 1: the empty message.
bool ed25519_test_vector_verifies() {
  static constexpr std::array<unsigned char, 32> kPublicKey = {
      0xd7, 0x5a, 0x98, 0x01, 0x82, 0xb1, 0x0a, 0xb7, 0xd5, 0x4b, 0xfe, 0xd3, 0xc9, 0x64, 0x07, 0x3a,
      0x0e, 0xe1, 0x72, 0xf3, 0xda, 0xa6, 0x23, 0x25, 0xaf, 0x02, 0x1a, 0x68, 0xf7, 0x07, 0x51, 0x1a};
  static constexpr std::array<unsigned char, 64> kSignature = {
      0xe5, 0x56, 0x43, 0x00, 0xc3, 0x60, 0xac, 0x72, 0x90, 0x86, 0xe2, 0xcc, 0x80, 0x6e, 0x82, 0x8a,
      0x84, 0x87, 0x7f, 0x1e, 0xb8, 0xe5, 0xd9, 0x74, 0xd8, 0x73, 0xe0, 0x65, 0x22, 0x49, 0x01, 0x55,
      0x5f, 0xb8, 0x82, 0x15, 0x90, 0xa3, 0x3b, 0xac, 0xc6, 0x1e, 0x39, 0x70, 0x1c, 0xf9, 0xb4, 0x6b,
      0xd2, 0x5b, 0xf5, 0xf0, 0x59, 0x5b, 0xbe, 0x24, 0x65, 0x51, 0x41, 0x43, 0x8e, 0x7a, 0x10, 0x0b};
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, kPublicKey.data(), kPublicKey.size());
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const bool ok = key && context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                  EVP_DigestVerify(context, kSignature.data(), kSignature.size(),
                                   reinterpret_cast<const unsigned char*>(""), 0) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: windows-smoke URL CA_FILE OTHER_CA_FILE\n");
    return 2;
  }
  const char* url = argv[1];
  const char* ca_file = argv[2];
  const char* other_ca_file = argv[3];

  std::printf("openssl %s\n", OpenSSL_version(OPENSSL_VERSION));
  std::printf("zlib %s, bzip2 %s, zstd %s, brotli %u.%u.%u\n", zlibVersion(), BZ2_bzlibVersion(), ZSTD_versionString(),
              BrotliDecoderVersion() >> 24, (BrotliDecoderVersion() >> 12) & 0xfff, BrotliDecoderVersion() & 0xfff);

  curl_global_init(CURL_GLOBAL_DEFAULT);
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  std::printf("curl %s, TLS %s\n", curl->version, curl->ssl_version);
  check(std::string_view(curl->ssl_version).find("Schannel") != std::string_view::npos, "curl uses Schannel");
  check(curl->cainfo == nullptr && curl->capath == nullptr && default_ca_file_of_a_handle() == nullptr,
        "curl has no CA file or folder built in, so Schannel checks against the Windows certificate store");

  check(fetch(url, other_ca_file) == CURLE_PEER_FAILED_VERIFICATION, "a CA option naming another CA is refused");
  check(fetch(url, ca_file) == CURLE_OK, "with the server's CA given through CURLOPT_CAINFO the fetch succeeds");
  std::printf("note without a CA option (Windows certificate store): ");
  fetch(url, nullptr);
  curl_global_cleanup();

  check(ed25519_test_vector_verifies(), "OpenSSL verifies the RFC 8032 Ed25519 test vector");
  return failures == 0 ? 0 : 1;
}
