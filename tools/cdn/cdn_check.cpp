/*
 * Examines a published CDN folder over HTTP and turns each finding into a row of verdict, subject
 * and text. CdnChecker reads the JSON documents first, since they name the objects to look at and
 * state their sizes and digests, then probes those objects with a one-byte range request and
 * downloads them for hashing only when the full option is set. The documents also settle whether a
 * server answered and whether its certificate was accepted, and a run without an answer stops
 * there. Findings collect in one shared list, in the order the checks ran, which
 * format_check_table lays out as aligned text.
 */
#include "cdn_check.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "build_config.hpp"
#include "client_install/client_manifest.hpp"
#include "core/sha256.hpp"
#include "core/strict_json.hpp"
#include "core/utf8.hpp"
#include "listed_deltas.hpp"
#include "net/http_client.hpp"
#include "net/transfer.hpp"
#include "news_body_check.hpp"
#include "patches/remote_version.hpp"
#include "selfupdate/release_check.hpp"
#include "selfupdate/release_statement.hpp"

namespace frostmarch::operator_tool {
namespace {

// Objects are hashed in blocks of 1 MiB, so memory use does not grow with the size of an archive.
constexpr std::size_t kReadBlockBytes = 1 << 20;
// Documents change with every release; a longer cache life hides a new release from players.
constexpr long kLongestDocumentCacheSeconds = 300;

// Lets schemes, header values and hex digests be compared without regard to case. The lambda takes
// unsigned char because std::tolower is undefined for negative values, which a plain char can hold
// for non-ASCII bytes.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// What one GET of a document found.
struct Fetched {
  long status = 0;
  // Filled only for a success status; for a 404 or 500 it stays empty.
  std::string body;
  std::optional<std::string> content_type;
  std::optional<std::string> cache_control;
};

// The Content-Range total of a 206 or 416 answer ("bytes 0-0/TOTAL", "bytes */TOTAL").
std::optional<std::uint64_t> range_total(const std::optional<std::string>& content_range) {
  if (!content_range) return std::nullopt;
  const std::size_t slash = content_range->rfind('/');
  // A slash with nothing after it is no total; without this test the loop would not run and "bytes
  // 0-0/" would read as 0, the sign of an empty object.
  if (slash == std::string::npos || slash + 1 >= content_range->size()) return std::nullopt;
  std::uint64_t total = 0;
  for (char c : content_range->substr(slash + 1)) {
    if (c < '0' || c > '9' || total > (UINT64_MAX - 9) / 10) return std::nullopt;
    total = total * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return total;
}

// Good for one run: run() moves the rows out, and the answer, TLS and 404 notes gathered on the
// way are not reset.
class CdnChecker {
 public:
  explicit CdnChecker(const CdnCheckOptions& options) : options_(options) {}

  std::vector<CheckRow> run() {
    check_scheme();
    // Must come before report_tls() and the test of answered_, because this first request is what
    // sets the state they read.
    auto client = document<ClientManifest>(options_.client_key, true);
    report_tls();
    if (!answered_) {
      // On an HTTPS address a refused certificate already has its own row from report_tls(), so
      // blaming the host name as well would mislead.
      if (!tls_refused_)
        add(Verdict::Fails, "address", "no server answered at this address (see above): check its host name and port");
      return std::move(rows_);
    }
    // An empty optional means document() has already added the row that explains it, so the checks
    // depending on that document are skipped without another one.
    if (client) check_archive(*client);
    if (auto versions = document<PatchListWithDeltas>("version.json", true)) check_patches(*versions);
    if (auto release = document<LauncherManifest>("launcher/latest.json", false)) check_release(*release);
    check_news();
    // Runs after both required documents were requested, since it looks for their keys in
    // not_found_.
    hint_at_empty_address();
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

  // A TLS verdict needs an answer: a certificate refused, or any HTTP response over HTTPS.
  void note_exchange(const Error* failure) {
    // No failure means that a response came, whatever its status: a 404 also proves that the host
    // is there.
    if (!failure) {
      answered_ = true;
    } else if (failure->kind == ErrorKind::Untrusted && !tls_refused_) {
      tls_refused_ = failure->message;
    }
  }

  void report_tls() {
    if (lower(options_.base_url).rfind("https://", 0) != 0) return;
    // A refusal outweighs an answer. With neither, as when the host name does not resolve, no TLS
    // row is added, because nothing is known about the certificate.
    if (tls_refused_) {
      add(Verdict::Fails, "TLS", "the server's certificate is not trusted (" + *tls_refused_ +
                                     "): players' launchers would refuse every request");
    } else if (answered_) {
      add(Verdict::Holds, "TLS", "certificate trusted");
    }
  }

  // Both documents every launcher reads answered 404: the address is most likely not the folder
  // the objects were uploaded to.
  void hint_at_empty_address() {
    if (!not_found_.contains(options_.client_key) || !not_found_.contains("version.json")) return;
    // Trailing slashes are dropped from a copy first, so that a base ending in "/wow-updates//" is
    // still recognised as ending in the folder name.
    std::string path = options_.base_url;
    while (path.ends_with("/")) path.pop_back();
    add(Verdict::Fails, "address",
        path.ends_with("/wow-updates")
            ? "nothing is published under this address; were the objects uploaded below wow-updates/?"
            : "nothing is published under this address; does it end in /wow-updates?");
  }

  // An error means that no response came or its body could not be taken. An HTTP error status is
  // returned as a value, which lets callers tell a 404 from other failures.
  Result<Fetched> fetch(std::string_view key) {
    auto response = HttpClient(HttpTimeouts::Document).get(url(key));
    if (!response) {
      Error failure = std::move(response).take_error();
      note_exchange(&failure);
      return failure;
    }
    // Noted before the body is read, so a server whose body then fails or is too large still
    // counts as having answered.
    note_exchange(nullptr);
    Fetched fetched;
    HttpResponse& body = **response;
    fetched.status = body.status();
    fetched.content_type = body.header("content-type");
    fetched.cache_control = body.header("cache-control");
    if (body.is_success()) {
      // One byte more than the limit is asked for: a body of exactly kMaxDocumentBytes passes,
      // while a longer one gives itself away by the extra byte.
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
    // A substring is enough, so parameters do no harm: "application/json; charset=utf-8" matches
    // "json".
    if (content_type.find(type) == std::string::npos)
      add(Verdict::Warning, std::string(key), "served as \"" + fetched.content_type.value_or("no type") +
                                                  "\"; expected " + std::string(type));
    const std::string cache = lower(fetched.cache_control.value_or(""));
    const std::size_t max_age = cache.find("max-age=");
    // The 8 skips "max-age=", and atol stops at the first non-digit: "public, max-age=600,
    // must-revalidate" gives 600, which is over the limit of 300. Without max-age the value is 0
    // and raises no warning.
    const long seconds = max_age == std::string::npos ? 0 : std::atol(cache.c_str() + max_age + 8);
    if (cache.empty()) {
      add(Verdict::Warning, std::string(key),
          "no Cache-Control: caches may keep an old copy after a release; serve it with no-cache");
    } else if (cache.find("immutable") != std::string::npos || seconds > kLongestDocumentCacheSeconds) {
      // The header can be dereferenced here because an absent one made `cache` empty and took the
      // branch above.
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
    // Recorded for required documents too, before they fail below, as hint_at_empty_address()
    // depends on it.
    if (fetched->status == 404) not_found_.insert(subject);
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
    // Parsing proves only that the text is a JSON object; the record's own reader then decides
    // whether its fields will do.
    auto record = Record::read(*object);
    if (!record) {
      add(Verdict::Fails, subject, "not a valid document: " + record.error());
      return std::nullopt;
    }
    add(Verdict::Holds, subject, "valid");
    // Header findings are warnings and do not hold back the record, so the objects it names are
    // still checked.
    check_document_headers(key, *fetched, "json");
    return std::move(record).value();
  }

  // Asks for the first byte: a server that resumes answers 206 with the object's size, which must
  // be the size `declared_by` (the document pointing at the object) states. True when the object is
  // there with that size.
  bool check_object(const std::string& key, std::optional<std::uint64_t> declared_size, std::string_view declared_by) {
    HttpRange first_byte;
    first_byte.start = 0;
    // Both ends of a range are inclusive, so 0 to 0 is one byte.
    first_byte.end = 0;
    auto response = HttpClient(HttpTimeouts::Document).get(url(key), first_byte);
    if (!response) {
      add(Verdict::Fails, key, response.error());
      return false;
    }
    HttpResponse& head = **response;
    const auto total = range_total(head.header("content-range"));
    if (head.status() == 416 && total == 0u) {
      add(Verdict::Fails, key, "empty object: launchers fetch it again on every run");
      return false;
    }
    if (head.status() == 200) {
      add(Verdict::Fails, key,
          "the server ignores Range (200 instead of 206): every interrupted download would start again from "
          "byte 0");
      return false;
    }
    // A 206 without a readable total also fails, since the size could not be compared.
    if (head.status() != 206 || !total) {
      add(Verdict::Fails, key, http_status_text(head.status(), url(key)));
      return false;
    }
    // Without a declared size the object only has to exist and answer ranges.
    if (declared_size && *total != *declared_size) {
      add(Verdict::Fails, key,
          std::to_string(*total) + " bytes on the CDN, but " + std::string(declared_by) + " says " +
              std::to_string(*declared_size) + ": launchers would refuse every download of it");
      return false;
    }
    const std::string type = lower(head.header("content-type").value_or(""));
    if (type.find("text/html") != std::string::npos)
      add(Verdict::Warning, key, "served as text/html; expected a binary type such as application/octet-stream");
    add(Verdict::Holds, key,
        std::to_string(*total) + " bytes" + (declared_size ? " as " + std::string(declared_by) + " says" : "") +
            ", ranges answered with 206");
    return true;
  }

  // Downloads the object and compares its SHA-256 with the one `declared_by` states.
  void check_digest(const std::string& key, const std::string& declared_sha256, std::string_view declared_by) {
    const std::string subject = key + " SHA-256";
    auto digest = digest_object(key);
    if (!digest) {
      // The declared digest may be written in capitals, so it is lowered before comparing; the row
      // quotes it as published.
      add(Verdict::Fails, subject, digest.error());
    } else if (digest->second != lower(declared_sha256)) {
      add(Verdict::Fails, subject, "the SHA-256 on the CDN is " + digest->second + ", but " +
                                       std::string(declared_by) + " says " + declared_sha256);
    } else {
      add(Verdict::Holds, subject, "matches " + std::string(declared_by));
    }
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
      // Only the first *n bytes are new. A short read leaves bytes of the previous block behind
      // them, which would spoil the digest.
      hasher.update(std::span<const char>(block.data(), *n));
      size += *n;
    }
    return std::pair{size, hasher.finish_hex()};
  }

  void check_archive(const ClientManifest& client) {
    const bool present = check_object(client.file, client.sizeBytes, options_.client_key);
    // The full download is made only on request and only for an object that passed the range
    // check, so a missing or wrongly sized archive costs one small request.
    if (!options_.full || !present) return;
    if (!client.sha256) {
      add(Verdict::Warning, client.file + " SHA-256",
          "the descriptor names no sha256, so launchers cannot check the download");
      return;
    }
    check_digest(client.file, *client.sha256, options_.client_key);
  }

  // Every object once, however many releases list it (a carried-forward file is listed by each,
  // with its deltas).
  void check_patches(const PatchListWithDeltas& listed) {
    const RemoteVersion& versions = listed.list;
    if (versions.versions.empty()) {
      add(Verdict::Warning, "version.json", "lists no patch release");
      return;
    }
    std::vector<VersionFile> objects;
    // Maps a name to its position in `objects`. Positions stay valid when push_back moves the
    // elements, and `objects` keeps the order of first listing.
    std::map<std::string, std::size_t, std::less<>> index;
    for (const auto& release : versions.versions) {
      for (const auto& file : release.files) {
        // The size before the push is the position a new file will take. For a name already known,
        // emplace changes nothing and `found` leads to the earlier entry.
        const auto [found, added] = index.emplace(file.name, objects.size());
        if (added) {
          objects.push_back(file);
          continue;
        }
        // The first listing is the one checked later. A repeat clashes only where both state a
        // value: sizes 100 and 120 fail, 100 and none do not.
        const VersionFile& first = objects[found->second];
        if ((first.size && file.size && *first.size != *file.size) ||
            (first.sha256 && file.sha256 && lower(*first.sha256) != lower(*file.sha256)))
          add(Verdict::Fails, "version.json",
              "release " + release.version + " lists " + file.name +
                  " with another size or SHA-256 than a newer release: one object cannot be both");
      }
    }
    // Deltas join the same index, so a name already listed is not requested a second time.
    for (const auto& delta : listed.deltas)
      if (index.emplace(delta.name, objects.size()).second)
        objects.push_back({delta.name, std::nullopt, delta.size, delta.sha256});
    for (const auto& object : objects) {
      const bool present = check_object(object.name, object.size, "version.json");
      if (!options_.full || !present) continue;
      if (object.sha256) {
        check_digest(object.name, *object.sha256, "version.json");
      } else {
        add(Verdict::Warning, object.name + " SHA-256", "version.json names no sha256 for it");
      }
    }
  }

  void check_release(const LauncherManifest& release) {
    const std::string subject = release.file + ".sig";
    // Fetched before the launcher file itself, because the statement holds the size and SHA-256
    // that file is compared with.
    auto statement_document = fetch(subject);
    if (!statement_document || statement_document->status != 200) {
      add(Verdict::Fails, subject,
          (statement_document ? http_status_text(statement_document->status, url(subject)) : statement_document.error()) +
              ": launchers refuse a release without its signed statement");
      // The file is still probed, without a size to compare, so one run also shows whether it is
      // there and answers ranges.
      check_object(release.file, std::nullopt, "");
      return;
    }
    auto statement = read_release_statement(statement_document->body);
    if (!statement) {
      add(Verdict::Fails, subject, "launchers would refuse this release: " + statement.error());
      check_object(release.file, std::nullopt, "");
      return;
    }
    const bool present = check_object(release.file, statement->size_bytes, "its release statement");
    // Reading the statement needs no key, so its size and digest are used either way; only the
    // signature stays open without one.
    if (!options_.public_key) {
      add(Verdict::Warning, subject, "signature not verified: give the launchers' key with --public-key");
    } else if (auto verified = verify_release_statement(statement_document->body,
                                                        {*options_.public_key, build::kAppId, release.version, "0"});
               !verified) {
      // Any launcher older than the release must accept it.
      add(Verdict::Fails, subject, "launchers would refuse this release: " + verified.error());
    } else {
      add(Verdict::Holds, subject, "signed statement of version " + release.version + " verifies with the key");
    }
    if (options_.full && present) check_digest(release.file, statement->sha256, "its release statement");
  }

  // Tries the names in order and judges the first that answers with success; later ones are then
  // not requested.
  void check_news() {
    for (const char* key : {"news/latest.md", "news/news.md", "news/news.json"}) {
      auto fetched = fetch(key);
      // A failed request adds no row, as a later name may still be published. Only when the loop
      // runs out is there a warning.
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
      // Reached only by readable news; the header and markup warnings follow this row and do not
      // revoke it.
      add(Verdict::Holds, key, "readable");
      check_document_headers(key, *fetched, is_list ? "json" : "text/");
      for (const auto& line : stripped) add(Verdict::Warning, key, line);
      return;
    }
    add(Verdict::Warning, "news", "none of news/latest.md, news/news.md, news/news.json is published");
  }

  // A reference, so the caller's options must outlive the checker; check_cdn() uses it up within
  // one expression.
  const CdnCheckOptions& options_;
  std::vector<CheckRow> rows_;
  bool answered_ = false;  // some request got an HTTP response
  // The message of the first refused certificate; later refusals do not replace it.
  std::optional<std::string> tls_refused_;
  std::set<std::string, std::less<>> not_found_;  // documents that answered 404
};

std::string_view verdict_text(Verdict verdict) {
  switch (verdict) {
    case Verdict::Holds: return "ok";
    case Verdict::Warning: return "warn";
    // Leaves the switch for the shared return, so a value outside the enumeration also reads as a
    // failure. With no default label, compilers can warn when a new verdict is not handled.
    case Verdict::Fails: break;
  }
  return "FAIL";
}

}  // namespace

std::vector<CheckRow> check_cdn(const CdnCheckOptions& options) { return CdnChecker(options).run(); }

std::string format_check_table(const std::vector<CheckRow>& rows) {
  std::size_t width = 0;
  // The longest subject sets the column: with "address" (7) and "version.json" (12), both are
  // padded to 14, which leaves two spaces before the finding. Lengths are in bytes, so non-ASCII
  // names would shift the column.
  for (const auto& row : rows) width = std::max(width, row.subject.size());
  std::string table;
  for (const auto& row : rows) {
    std::string verdict(verdict_text(row.verdict));
    // The longest verdict has four letters, so six columns keep at least two spaces after it.
    verdict.resize(6, ' ');
    std::string subject = row.subject;
    subject.resize(width + 2, ' ');
    table += verdict + subject + row.finding + "\n";
  }
  return table;
}

}  // namespace frostmarch::operator_tool
