#include "net/transfer.hpp"

#include <chrono>
#include <system_error>
#include <vector>

#include "core/files.hpp"
#include "core/stop_scope.hpp"
#include "platform/binary_file.hpp"
#include "net/content_range.hpp"
#include "net/http_client.hpp"
#include "net/segmented_download.hpp"

namespace frostmarch {
namespace {

constexpr int kAttempts = 6;
constexpr auto kWaitBeforeRepeat = std::chrono::seconds(2);
constexpr std::size_t kReadBufferBytes = 65536;
constexpr const char* kPaused = "Paused by user";

bool is_paused(const DownloadOptions& options) {
  return options.pause_flag && options.pause_flag->load(std::memory_order_relaxed);
}

// The whole object's size from a Content-Range value ("bytes 0-99/1234" or "bytes */1234").
std::optional<std::uint64_t> content_range_total(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return parse_content_range(*value).total;
}

ObjectValidators validators_of(const HttpResponse& response) {
  ObjectValidators validators{response.header("etag"), response.header("last-modified"), std::nullopt};
  if (response.status() == 206) {
    validators.size = content_range_total(response.header("content-range"));
  } else {
    validators.size = response.content_length();
  }
  return validators;
}

}  // namespace

std::string join_cdn_url(std::string_view base, std::string_view key) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!key.empty() && key.front() == '/') key.remove_prefix(1);
  std::string url(base);
  url += '/';
  url += key;
  return url;
}

std::string document_too_large_text(std::string_view url) {
  return "The CDN document " + std::string(url) + " is larger than " + std::to_string(kMaxDocumentBytes >> 20) +
         " MiB, more than the launcher reads; the realm's CDN needs fixing.";
}

Result<std::string> fetch_document_text(const std::string& url) {
  auto response = HttpClient(HttpTimeouts::Document).get(url);
  if (!response) return std::move(response).take_error();
  HttpResponse& body = **response;
  if (!body.is_success()) return http_status_error(body.status(), url);
  if (body.content_length().value_or(0) > kMaxDocumentBytes) return make_error(document_too_large_text(url));
  auto text = body.read_text(kMaxDocumentBytes + 1);
  if (text && text->size() > kMaxDocumentBytes) return make_error(document_too_large_text(url));
  return text;
}

Result<json::Object> fetch_json_object(std::string_view base, std::string_view key) {
  auto text = fetch_document_text(join_cdn_url(base, key));
  if (!text) return std::move(text).take_error();
  return json::parse_object(*text);
}

Result<std::uint64_t> download_resumable(std::string_view base, std::string_view key,
                                         const std::filesystem::path& dest, const DownloadOptions& options) {
  const std::string url = join_cdn_url(base, key);
  if (dest.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(dest.parent_path(), error);
    if (error) return make_error(error.message());
  }
  if (auto segmented = download_segmented(url, dest, options)) return std::move(*segmented);
  std::uint64_t on_disk = file_size_or_zero(dest);
  // A pause ends a read that waits for a silent server at once, not after the stall time-out.
  const StopScope pause_scope([&options] { return is_paused(options); });
  const HttpClient client(HttpTimeouts::Download);
  std::vector<char> buffer(kReadBufferBytes);

  for (int attempt = 1;; ++attempt) {
    if (is_paused(options)) return make_error(kPaused, ErrorKind::Paused);
    Error failure;
    HttpRange range;
    if (on_disk > 0) {
      range.start = on_disk;
      range.if_range = options.if_range;
    }
    auto response = client.get(url, range);
    if (!response) {
      failure = std::move(response).take_error();
    } else if ((*response)->status() == 416 && on_disk > 0 &&
               content_range_total((*response)->header("content-range")) == on_disk) {
      return on_disk;  // asked for the bytes after the end of a file that is already complete
    } else if (!(*response)->is_success()) {
      failure = http_status_error((*response)->status(), url);
    } else {
      HttpResponse& body = **response;
      // A server that ignores Range sends the whole object: start the file again from zero.
      if (on_disk > 0 && body.status() == 200) on_disk = 0;
      std::uint64_t total = 0;
      if (options.expected_size && *options.expected_size != 0) {
        total = *options.expected_size;
      } else {
        total = body.content_length().value_or(0) + (body.status() == 206 ? on_disk : 0);
      }
      if (on_disk == 0 && options.on_new_file) options.on_new_file(validators_of(body));
      auto file = on_disk > 0 ? OutputFile::append_existing(dest) : OutputFile::create(dest);
      if (!file) return std::move(file).take_error();
      if (options.on_prefix) options.on_prefix(on_disk);
      if (options.observer && on_disk > 0 && total > 0) options.observer(on_disk, total);

      std::uint64_t written = 0;
      for (;;) {
        if (is_paused(options)) {
          (void)file->close();
          return make_error(kPaused, ErrorKind::Paused);
        }
        auto n = body.read(buffer);
        if (!n) {
          failure = std::move(n).take_error();
          (void)file->close();
          on_disk += written;
          break;
        }
        if (*n == 0) {
          if (auto closed = file->close(); !closed) return std::move(closed).take_error();
          return on_disk + written;
        }
        const std::span<const char> block(buffer.data(), *n);
        if (options.expected_size && *options.expected_size != 0 && on_disk + written + *n > *options.expected_size) {
          (void)file->close();
          return make_error(url + ": the server sent more than the " + std::to_string(*options.expected_size) +
                            " bytes the file is known to have");
        }
        if (auto status = file->write(block); !status) return std::move(status).take_error();
        written += *n;
        if (options.on_prefix) options.on_prefix(on_disk + written);
        if (options.observer) options.observer(on_disk + written, total);
      }
    }
    if (is_paused(options)) return make_error(kPaused, ErrorKind::Paused);
    if (attempt == kAttempts || failure.kind != ErrorKind::Transient) return failure;
    if (!sleep_unless_stopped(kWaitBeforeRepeat)) return failure;
  }
}

}  // namespace frostmarch
