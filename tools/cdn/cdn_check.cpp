#include "cdn_check.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "build_config.hpp"
#include "client_install/client_manifest.hpp"
#include "core/sha256.hpp"
#include "core/strict_json.hpp"
#include "core/utf8.hpp"
#include "net/http_client.hpp"
#include "net/transfer.hpp"
#include "news_body_check.hpp"
#include "patches/remote_version.hpp"
#include "selfupdate/release_check.hpp"
#include "selfupdate/release_statement.hpp"

namespace frostmarch::operator_tool {
namespace {

constexpr std::size_t kReadBlockBytes = 1 << 20;
// Documents change with every release; a longer cache life hides a new release from players.
constexpr long kLongestDocumentCacheSeconds = 300;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// What one GET of a document found.
struct Fetched {
  long status = 0;
  std::string body;
  std::optional<std::string> content_type;
  std::optional<std::string> cache_control;
};

// The Content-Range total of a 206 or 416 answer ("bytes 0-0/TOTAL", "bytes */TOTAL").
std::optional<std::uint64_t> range_total(const std::optional<std::string>& content_range) {
  if (!content_range) return std::nullopt;
  const std::size_t slash = content_range->rfind('/');
  if (slash == std::string::npos || slash + 1 >= content_range->size()) return std::nullopt;
  std::uint64_t total = 0;
  for (char c : content_range->substr(slash + 1)) {
    if (c < '0' || c > '9' || total > (UINT64_MAX - 9) / 10) return std::nullopt;
    total = total * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return total;
}

class CdnChecker {
 public:
  explicit CdnChecker(const CdnCheckOptions& options) : options_(options) {}

  std::vector<CheckRow> run() {
    check_scheme();
    auto client = document<ClientManifest>(options_.client_key, true);
    report_tls();
    if (!tls_refused_) {
      if (client) check_archive(*client);
      if (auto versions = document<RemoteVersion>("version.json", true)) check_patches(*versions);
      if (auto release = document<LauncherManifest>("launcher/latest.json", false)) check_release(*release);
      check_news();
    }
    return std::move(rows_);
  }

 private:
  void add(Verdict verdict, std::string subject, std::string finding) {
    rows_.push_back({verdict, std::move(subject), std::move(finding)});
  }

  std::string url(std::string_view key) const { return join_cdn_url(options_.base_url, key); }

  void check_scheme() {
    if (lower(options_.base_url).rfind("https://", 0) == 0) {
      add(Verdict::Holds, "address", "HTTPS");
    } else {
      add(Verdict::Fails, "address", "not HTTPS: players' launchers need an https:// base URL");
    }
  }

  // Remembers how the first exchange went, for the TLS row.
  void note_transport(const Error* failure) {
    if (transport_seen_) return;
    transport_seen_ = true;
    if (failure && failure->kind == ErrorKind::Untrusted) tls_refused_ = failure->message;
  }

  void report_tls() {
    if (lower(options_.base_url).rfind("https://", 0) != 0) return;
    if (tls_refused_) {
      add(Verdict::Fails, "TLS", "the server's certificate is not trusted (" + *tls_refused_ +
                                     "): players' launchers would refuse every request");
    } else if (transport_seen_) {
      add(Verdict::Holds, "TLS", "certificate trusted");
    }
  }

  Result<Fetched> fetch(std::string_view key) {
    auto response = HttpClient(HttpTimeouts::Document).get(url(key));
    if (!response) {
      Error failure = std::move(response).take_error();
      note_transport(&failure);
      return failure;
    }
    note_transport(nullptr);
    Fetched fetched;
    HttpResponse& body = **response;
    fetched.status = body.status();
    fetched.content_type = body.header("content-type");
    fetched.cache_control = body.header("cache-control");
    if (body.is_success()) {
      auto text = body.read_text(kMaxDocumentBytes + 1);
      if (!text) return std::move(text).take_error();
      if (text->size() > kMaxDocumentBytes) return make_error(document_too_large_text(url(key)));
      fetched.body = std::move(text).value();
    }
    return fetched;
  }

  // Content type and cache life of a document that changes with each release.
  void check_document_headers(std::string_view key, const Fetched& fetched, std::string_view type) {
    const std::string content_type = lower(fetched.content_type.value_or(""));
    if (content_type.find(type) == std::string::npos)
      add(Verdict::Warning, std::string(key), "served as \"" + fetched.content_type.value_or("no type") +
                                                  "\"; expected " + std::string(type));
    const std::string cache = lower(fetched.cache_control.value_or(""));
    const std::size_t max_age = cache.find("max-age=");
    const long seconds = max_age == std::string::npos ? 0 : std::atol(cache.c_str() + max_age + 8);
    if (cache.empty()) {
      add(Verdict::Warning, std::string(key),
          "no Cache-Control: caches may keep an old copy after a release; serve it with no-cache");
    } else if (cache.find("immutable") != std::string::npos || seconds > kLongestDocumentCacheSeconds) {
      add(Verdict::Warning, std::string(key),
          "Cache-Control \"" + *fetched.cache_control + "\" lets caches keep an old copy after a release");
    }
  }

  // Fetches and reads a JSON document; a missing optional one is only a warning.
  template <class Record>
  std::optional<Record> document(std::string_view key, bool required) {
    const std::string subject(key);
    auto fetched = fetch(key);
    if (!fetched) {
      add(Verdict::Fails, subject, fetched.error());
      return std::nullopt;
    }
    if (fetched->status == 404 && !required) {
      add(Verdict::Warning, subject, "not published (404)");
      return std::nullopt;
    }
    if (fetched->status < 200 || fetched->status > 299) {
      add(Verdict::Fails, subject, http_status_text(fetched->status, url(key)));
      return std::nullopt;
    }
    auto object = json::parse_object(fetched->body);
    if (!object) {
      add(Verdict::Fails, subject, "not a valid document: " + object.error());
      return std::nullopt;
    }
    auto record = Record::read(*object);
    if (!record) {
      add(Verdict::Fails, subject, "not a valid document: " + record.error());
      return std::nullopt;
    }
    add(Verdict::Holds, subject, "valid");
    check_document_headers(key, *fetched, "json");
    return std::move(record).value();
  }

  // Asks for the first byte: a server that resumes answers 206 with the object's size.
  void check_object(const std::string& key, std::optional<std::uint64_t> declared_size) {
    HttpRange first_byte;
    first_byte.start = 0;
    first_byte.end = 0;
    auto response = HttpClient(HttpTimeouts::Document).get(url(key), first_byte);
    if (!response) {
      add(Verdict::Fails, key, response.error());
      return;
    }
    HttpResponse& head = **response;
    const auto total = range_total(head.header("content-range"));
    if (head.status() == 416 && total == 0u) {
      add(Verdict::Fails, key, "empty object: launchers fetch it again on every run");
      return;
    }
    if (head.status() == 200) {
      add(Verdict::Fails, key,
          "the server ignores Range (200 instead of 206): every interrupted download would start again from "
          "byte 0");
      return;
    }
    if (head.status() != 206 || !total) {
      add(Verdict::Fails, key, http_status_text(head.status(), url(key)));
      return;
    }
    if (declared_size && *total != *declared_size) {
      add(Verdict::Fails, key,
          std::to_string(*total) + " bytes on the CDN, but its descriptor says " + std::to_string(*declared_size));
      return;
    }
    const std::string type = lower(head.header("content-type").value_or(""));
    if (type.find("text/html") != std::string::npos)
      add(Verdict::Warning, key, "served as text/html; expected a binary type such as application/octet-stream");
    add(Verdict::Holds, key, std::to_string(*total) + " bytes, ranges answered with 206");
  }

  // Streams an object and returns its size and SHA-256.
  Result<std::pair<std::uint64_t, std::string>> digest_object(const std::string& key) {
    auto response = HttpClient(HttpTimeouts::Download).get(url(key));
    if (!response) return std::move(response).take_error();
    if (!(*response)->is_success()) return make_error(http_status_text((*response)->status(), url(key)));
    Sha256 hasher;
    std::vector<char> block(kReadBlockBytes);
    std::uint64_t size = 0;
    for (;;) {
      auto n = (*response)->read(block);
      if (!n) return std::move(n).take_error();
      if (*n == 0) break;
      hasher.update(std::span<const char>(block.data(), *n));
      size += *n;
    }
    return std::pair{size, hasher.finish_hex()};
  }

  void check_archive(const ClientManifest& client) {
    check_object(client.file, client.sizeBytes);
    if (!options_.full) return;
    const std::string subject = client.file + " SHA-256";
    if (!client.sha256) {
      add(Verdict::Warning, subject, "the descriptor names no sha256, so launchers cannot check the download");
      return;
    }
    auto digest = digest_object(client.file);
    if (!digest) {
      add(Verdict::Fails, subject, digest.error());
    } else if (digest->second != lower(*client.sha256)) {
      add(Verdict::Fails, subject, "the archive's SHA-256 is " + digest->second + ", the descriptor says " +
                                       *client.sha256);
    } else {
      add(Verdict::Holds, subject, "matches the descriptor");
    }
  }

  void check_patches(const RemoteVersion& versions) {
    if (versions.versions.empty()) {
      add(Verdict::Warning, "version.json", "lists no patch release");
      return;
    }
    for (const auto& release : versions.versions)
      for (const auto& file : release.files) check_object(file.name, std::nullopt);
  }

  void check_release(const LauncherManifest& release) {
    check_object(release.file, std::nullopt);
    const std::string subject = release.file + ".sig";
    if (!options_.public_key) {
      add(Verdict::Warning, subject, "not verified: give the launchers' key with --public-key");
      return;
    }
    auto statement_document = fetch(subject);
    if (!statement_document || statement_document->status != 200) {
      add(Verdict::Fails, subject,
          statement_document ? http_status_text(statement_document->status, url(subject)) : statement_document.error());
      return;
    }
    // Any launcher older than the release must accept it.
    auto statement = verify_release_statement(statement_document->body,
                                              {*options_.public_key, build::kAppId, release.version, "0"});
    if (!statement) {
      add(Verdict::Fails, subject, "launchers would refuse this release: " + statement.error());
      return;
    }
    auto digest = digest_object(release.file);
    if (!digest) {
      add(Verdict::Fails, subject, digest.error());
    } else if (digest->first != statement->size_bytes || digest->second != statement->sha256) {
      add(Verdict::Fails, subject, "the program on the CDN is not the one the statement names (size or SHA-256)");
    } else {
      add(Verdict::Holds, subject, "signed statement of version " + release.version + " verifies with the key");
    }
  }

  void check_news() {
    for (const char* key : {"news/latest.md", "news/news.md", "news/news.json"}) {
      auto fetched = fetch(key);
      if (!fetched || fetched->status < 200 || fetched->status > 299) continue;
      const bool is_list = std::string_view(key).ends_with(".json");
      if (!is_valid_utf8(fetched->body)) {
        add(Verdict::Fails, key, "not UTF-8 text: launchers show no news");
        return;
      }
      std::vector<std::string> stripped;
      if (is_list) {
        auto list = json::parse_value(fetched->body);
        if (!list) {
          add(Verdict::Fails, key, "not valid JSON: players would see the raw text as one news item");
          return;
        }
        stripped = markup_the_page_strips_from_items(*list);
      }
      add(Verdict::Holds, key, "readable");
      check_document_headers(key, *fetched, is_list ? "json" : "text/");
      for (const auto& line : stripped) add(Verdict::Warning, key, line);
      return;
    }
    add(Verdict::Warning, "news", "none of news/latest.md, news/news.md, news/news.json is published");
  }

  const CdnCheckOptions& options_;
  std::vector<CheckRow> rows_;
  bool transport_seen_ = false;
  std::optional<std::string> tls_refused_;
};

std::string_view verdict_text(Verdict verdict) {
  switch (verdict) {
    case Verdict::Holds: return "ok";
    case Verdict::Warning: return "warn";
    case Verdict::Fails: break;
  }
  return "FAIL";
}

}  // namespace

std::vector<CheckRow> check_cdn(const CdnCheckOptions& options) { return CdnChecker(options).run(); }

std::string format_check_table(const std::vector<CheckRow>& rows) {
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.subject.size());
  std::string table;
  for (const auto& row : rows) {
    std::string verdict(verdict_text(row.verdict));
    verdict.resize(6, ' ');
    std::string subject = row.subject;
    subject.resize(width + 2, ' ');
    table += verdict + subject + row.finding + "\n";
  }
  return table;
}

}  // namespace frostmarch::operator_tool
