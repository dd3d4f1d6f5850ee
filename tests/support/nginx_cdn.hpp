#pragma once
// Real nginx on loopback with TLS, serving a temporary folder through scripts/lib/serve-cdn.
// The test CA is trusted for this process through SSL_CERT_FILE. Objects placed under
// objects() are reachable at base_url() + "/" + their relative path.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_folder.hpp"

namespace frostmarch::testing {

// How the server is set up; the defaults serve a CDN as MINIO_SETUP.md describes it.
struct NginxCdnOptions {
  std::string limit_rate;  // nginx's per-response speed cap (such as "2m"), to watch a transfer run
  bool ranges = true;      // false: every Range request gets the whole object with 200
  bool tls = true;         // false: plain HTTP
  int status = 0;          // not 0: every request is answered with this status (such as 503)
  // A request for base_url() + "/" + key is answered with a 302 to the address: {key, address}.
  std::vector<std::pair<std::string, std::string>> redirects;
};

class NginxCdn {
 public:
  explicit NginxCdn(const NginxCdnOptions& options);
  // limit_rate: nginx's per-response speed cap (such as "2m"), to watch a transfer while it runs.
  explicit NginxCdn(const std::string& limit_rate = "") : NginxCdn(NginxCdnOptions{limit_rate}) {}
  ~NginxCdn();
  NginxCdn(const NginxCdn&) = delete;
  NginxCdn& operator=(const NginxCdn&) = delete;

  // "https://127.0.0.1:PORT/wow-updates" ("http://" without TLS)
  std::string base_url() const;
  int port() const { return port_; }
  // The served root's wow-updates/ folder.
  std::filesystem::path objects() const { return root_ / "wow-updates"; }
  std::filesystem::path ca_file() const { return state_ / "ca.pem"; }
  // The access log's lines: "GET /path HTTP/1.1" STATUS BYTES "RANGE" (RANGE is - when none was sent),
  // including every request whose answer a client has read in full.
  std::vector<std::string> requests() const;
  // requests() as one text, a line each.
  std::string request_log() const;

  // Writes an object under objects(), creating its folders.
  void put(std::string_view key, std::string_view bytes) const;

 private:
  std::filesystem::path access_log() const { return state_ / "access.log"; }

  TempFolder dir_;
  std::filesystem::path root_;
  std::filesystem::path state_;
  int pid_ = -1;
  int port_ = 0;
  bool tls_ = true;
};

}  // namespace frostmarch::testing
