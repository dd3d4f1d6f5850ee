#pragma once
// The CDN transfer operations every network-using subsystem shares.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "net/transfer_error.hpp"

namespace frostmarch {

// base without its trailing '/'s + "/" + key without its leading '/'s.
std::string join_cdn_url(std::string_view base, std::string_view key);

// The most a CDN document (descriptor, patch list, news, release statement) may hold. Larger ones
// are refused before their body is read, so memory stays bounded whatever the CDN sends.
inline constexpr std::size_t kMaxDocumentBytes = 4 * 1024 * 1024;

// One GET with the 30-second client: the whole body as bytes, or the launcher's error text
// ("error sending request for url (URL)", "404 Not Found URL", ...) with its kind. No retry. A body
// beyond kMaxDocumentBytes fails with document_too_large_text(url).
Result<std::string> fetch_document_text(const std::string& url);

// "The CDN document URL is larger than 4 MiB, more than the launcher reads; the realm's CDN needs fixing."
std::string document_too_large_text(std::string_view url);

// fetch_document_text + strict parse of the body as one JSON object (the reader's text on failure).
Result<json::Object> fetch_json_object(std::string_view base, std::string_view key);

// fetch_json_object + Record::read(const json::Object&) -> Result<Record>.
template <class Record>
Result<Record> fetch_json_document(std::string_view base, std::string_view key) {
  auto object = fetch_json_object(base, key);
  if (!object) return std::move(object).take_error();
  return Record::read(*object);
}

using ProgressObserver = std::function<void(std::uint64_t bytes_on_disk, std::uint64_t total_bytes)>;

// Told how many of the destination's first bytes are final and in order, each time that grows. A
// smaller number than before means the file has started over (for example a server that ignored the
// Range header).
using PrefixTap = std::function<void(std::uint64_t final_bytes)>;

struct DownloadOptions {
  std::shared_ptr<std::atomic<bool>> pause_flag;   // optional
  // Optional: the object's known size, the total of every progress report and a bound on what is
  // written (a server sending more fails the download). 0 counts as unknown.
  std::optional<std::uint64_t> expected_size;
  ProgressObserver observer;                       // optional
  PrefixTap on_prefix;                             // optional
  // Connections for a large object of known size whose server serves byte ranges
  // (net/segmented_download.hpp); 1 keeps to one.
  unsigned connections = 1;
};

// Retrying download into dest that continues a partial file with a Range request, over several
// connections when options.connections and the object allow (net/segmented_download.hpp).
// On success: the size of dest, which then holds exactly the object's bytes (not yet flushed to
// the disk: platform/durable_files.hpp is for the caller that moves it into place).
//
// Continuing is exact: the version of the object a partial file's bytes came from is recorded
// beside it (net/resume_record.hpp) when the file is started, and a 206 answer is used only when
// its Content-Range starts where the file ends and its object is that version (If-Range asks the
// server for the same). Any other answer to a Range request, a file longer than the object, or
// bytes whose version is unknown start the file again from zero. A 416 answer whose Content-Range
// names the file's own size means the file is already complete. A server that sends more than
// options.expected_size ends the download and its bytes are removed with their record, so that
// nothing of it is continued. Every block received draws on download_budget() (core/byte_budget.hpp),
// which all downloads share.
Result<std::uint64_t> download_resumable(std::string_view base, std::string_view key,
                                         const std::filesystem::path& dest, const DownloadOptions& options = {});

}  // namespace frostmarch
