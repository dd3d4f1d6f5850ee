#include "net/transfer.hpp"

#include <chrono>
#include <system_error>
#include <vector>

#include "core/byte_budget.hpp"
#include "core/files.hpp"
#include "core/stop_scope.hpp"
#include "platform/binary_file.hpp"
#include "net/content_range.hpp"
#include "net/http_client.hpp"
#include "net/ranged_fetch.hpp"
#include "net/resume_record.hpp"
#include "net/segmented_download.hpp"
#include "core/system_failure.hpp"

namespace frostmarch {
namespace {

constexpr int kAttempts = 6;
constexpr auto kWaitBeforeRepeat = std::chrono::seconds(2);
constexpr std::size_t kReadBufferBytes = 65536;

bool is_paused(const DownloadOptions& options) {
  return options.pause_flag && options.pause_flag->load(std::memory_order_relaxed);
}

// The whole object's size from a Content-Range value ("bytes 0-99/1234" or "bytes */1234").
std::optional<std::uint64_t> content_range_total(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return parse_content_range(*value).total;
}

// The object's known size; 0 counts as unknown.
std::optional<std::uint64_t> expected_size_of(const DownloadOptions& options) {
  if (options.expected_size && *options.expected_size != 0) return options.expected_size;
  return std::nullopt;
}

// The bytes of the destination already received, and which version of the object they are.
struct Partial {
  std::uint64_t bytes = 0;
  ResumeRecord record;
};

Partial start_over(const std::filesystem::path& dest) {
  discard_download(dest);
  return {};
}

Partial existing_partial(const std::filesystem::path& dest, std::optional<std::uint64_t> expected_size) {
  // A link in the file's place would carry the bytes elsewhere: the link goes, not its target.
  std::error_code error;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(dest, error))) return start_over(dest);
  Partial partial{file_size_or_zero(dest), read_resume_record(dest).value_or(ResumeRecord{})};
  // A file longer than the object holds bytes of something else.
  const auto object_size = partial.record.size ? partial.record.size : expected_size;
  if (object_size && partial.bytes > *object_size) return start_over(dest);
  return partial;
}

// What the record of a file started from this answer holds.
ResumeRecord record_of(const HttpResponse& response) {
  ResumeRecord record{object_validator(response), std::nullopt};
  record.size = response.status() == 206 ? content_range_total(response.header("content-range")) : response.content_length();
  return record;
}

// Whether a 206 answer continues the partial file exactly: its range starts where the file ends,
// and it is of the object the file's bytes came from (same validator, same size). Bytes whose
// version is unknown (no record, or a server that names none) are never continued.
bool continues(const HttpResponse& answer, const Partial& partial) {
  if (!partial.record.validator) return false;
  if (range_fit(answer, partial.bytes, std::nullopt, partial.record.validator) != RangeFit::Fits) return false;
  return !partial.record.size || content_range_total(answer.header("content-range")) == partial.record.size;
}

// The file is whole: its record has served its purpose.
std::uint64_t finish(const std::filesystem::path& dest, std::uint64_t size) {
  std::error_code ignored;
  std::filesystem::remove(resume_record_path(dest), ignored);
  return size;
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
  if (body.content_length().value_or(0) > kMaxDocumentBytes) return at_place(make_error(document_too_large_text(url)), url);
  auto text = body.read_text(kMaxDocumentBytes + 1);
  if (text && text->size() > kMaxDocumentBytes) return at_place(make_error(document_too_large_text(url)), url);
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
    if (error) return about_path(dest.parent_path(), system_failure(error));
  }
  if (auto segmented = download_segmented(url, dest, options)) return std::move(*segmented);
  Partial partial = existing_partial(dest, expected_size_of(options));
  // A pause ends a read that waits for a silent server at once, not after the stall time-out.
  const StopScope pause_scope([&options] { return is_paused(options); });
  const HttpClient client(HttpTimeouts::Download);
  std::vector<char> buffer(kReadBufferBytes);

  for (int failures = 0;;) {
    if (is_paused(options)) return paused_by_user();
    Error failure;
    HttpRange range;
    if (partial.bytes > 0) {
      range.start = partial.bytes;
      range.if_range = partial.record.validator;
    }
    auto response = client.get(url, range);
    if (!response) {
      failure = std::move(response).take_error();
    } else if ((*response)->status() == 416 && partial.bytes > 0) {
      // Asked for the bytes after the end of the file: complete when the object is as long as it.
      if (content_range_total((*response)->header("content-range")) == partial.bytes) {
        return finish(dest, partial.bytes);
      }
      partial = start_over(dest);  // longer than the object: not a part of it
      continue;
    } else if (!(*response)->is_success()) {
      failure = http_status_error((*response)->status(), url);
    } else {
      HttpResponse& body = **response;
      if (partial.bytes > 0 && body.status() == 206 && !continues(body, partial)) {
        partial = start_over(dest);
        continue;
      }
      // A server that ignores Range sends the whole object: the file starts again from zero.
      if (body.status() != 206) partial.bytes = 0;
      if (partial.bytes == 0) {
        if (body.status() == 206 && range_fit(body, 0, std::nullopt, std::nullopt) != RangeFit::Fits) {
          return range_not_served(url);
        }
        partial.record = record_of(body);
        write_resume_record(dest, partial.record);
      }
      std::uint64_t total = 0;
      if (expected_size_of(options)) {
        total = *expected_size_of(options);
      } else {
        total = body.content_length().value_or(0) + (body.status() == 206 ? partial.bytes : 0);
      }
      auto file = partial.bytes > 0 ? OutputFile::append_existing(dest) : OutputFile::create(dest);
      if (!file) return about_path(dest, std::move(file).take_error());
      if (options.on_prefix) options.on_prefix(partial.bytes);
      if (options.observer && partial.bytes > 0 && total > 0) options.observer(partial.bytes, total);

      std::uint64_t written = 0;
      for (;;) {
        if (is_paused(options)) {
          (void)file->close();
          return paused_by_user();
        }
        auto n = body.read(buffer);
        if (!n) {
          failure = std::move(n).take_error();
          break;
        }
        if (*n == 0) {
          // A body that ends before the object does (a 206 of a closed range) is continued.
          if (!partial.record.size || partial.bytes + written == *partial.record.size) {
            if (auto closed = file->close(); !closed) return about_path(dest, std::move(closed).take_error());
            return finish(dest, partial.bytes + written);
          }
          failure = cut_off_body_error(url);
          break;
        }
        const std::span<const char> block(buffer.data(), *n);
        if (expected_size_of(options) && partial.bytes + written + *n > *expected_size_of(options)) {
          (void)file->close();
          discard_download(dest);  // bytes of an object other than the one asked for
          return at_place(make_error(url + ": the server sent more than the " +
                                         std::to_string(*expected_size_of(options)) + " bytes the file is known to have",
                                     ErrorKind::Damaged),
                          url);
        }
        if (auto status = file->write(block); !status) return about_path(dest, std::move(status).take_error());
        written += *n;
        if (options.on_prefix) options.on_prefix(partial.bytes + written);
        if (options.observer) options.observer(partial.bytes + written, total);
        // A pause during the wait is seen at the top of the loop.
        (void)draw_from_budget(download_budget(), *n);
      }
      (void)file->close();
      partial.bytes += written;
    }
    if (is_paused(options)) return paused_by_user();
    if (++failures == kAttempts || failure.kind != ErrorKind::Transient) return failure;
    if (!sleep_unless_stopped(kWaitBeforeRepeat)) return failure;
  }
}

}  // namespace frostmarch
