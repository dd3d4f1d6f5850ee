/*
 * Answers requests for the page's files from a table held in memory. A request target is turned
 * into a key, the key's entry is decompressed into a fresh string, and the content type is then
 * chosen from those bytes or from the key. No state is kept between calls, so each answer pays for
 * its own decompression. Failures come back as a 404 or 500 response and not as an error the
 * caller has to unpack.
 */
#include "app/assets.hpp"

#include <algorithm>
#include <array>

#include <brotli/decode.h>

namespace frostmarch {
namespace {

constexpr std::string_view kIndexKey = "/index.html";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes stay as they are.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "a%4" keeps its percent sign. "%41" gives 4 * 16 +
    // 1 = 65, the letter A. Decoded characters are not scanned again: "%2541" becomes "%41" and
    // stays so.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool starts_with_bytes(std::string_view bytes, std::string_view signature) {
  return bytes.substr(0, signature.size()) == signature;
}

}  // namespace

const EmbeddedFile* AssetTable::find(std::string_view key) const {
  // A linear scan in table order, so the first of two equal keys wins. The pointer leads into the
  // viewed array, which must outlive it.
  const auto it = std::find_if(files_.begin(), files_.end(), [&](const EmbeddedFile& f) { return f.key == key; });
  return it == files_.end() ? nullptr : &*it;
}

std::optional<Result<std::string>> AssetTable::lookup(std::string_view key) const {
  const EmbeddedFile* file = find(key);
  if (file == nullptr) return std::nullopt;
  return brotli_decompress(file->compressed);
}

std::string resolve_asset_key(std::string_view request_target, const AssetTable& table) {
  // The query and fragment are cut off before decoding, so an escaped "%3F" stays part of the
  // path. Without either mark find_first_of gives npos and substr takes the whole target.
  std::string_view path = request_target.substr(0, request_target.find_first_of("?#"));
  // One closing slash is dropped, so "/guide/" is tried as "/guide", "/guide.html" and
  // "/guide/index.html", while "/" becomes empty and gets the index page.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) return std::string(kIndexKey);
  if (decoded.front() != '/') decoded.insert(decoded.begin(), '/');

  for (const std::string& candidate : {decoded, decoded + ".html", decoded + "/index.html"}) {
    if (table.contains(candidate)) return candidate;
  }
  return std::string(kIndexKey);
}

std::string asset_content_type(std::string_view key, std::string_view bytes) {
  // The signatures are tested before the extension, so a PNG stored under a ".jpg" key is still
  // announced as image/png.
  if (starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with_bytes(bytes, "\xFF\xD8\xFF")) return "image/jpeg";

  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kByExtension{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".png", "image/png"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".md", "text/markdown"},
  }};
  for (const auto& [extension, type] : kByExtension) {
    if (ends_with(key, extension)) return std::string(type);
  }
  return "application/octet-stream";
}

AssetResponse answer_asset_request(std::string_view request_target, const AssetTable& table) {
  const std::string key = resolve_asset_key(request_target, table);
  auto bytes = table.lookup(key);
  // resolve_asset_key returns a key the table holds or the index key, so this is reached only when
  // the table has no index page.
  if (!bytes) return {404, "text/plain", "no page in the embedded table"};
  if (!bytes->ok()) return {500, "text/plain", "embedded file " + key + " is damaged: " + bytes->error()};
  std::string body = std::move(*bytes).value();
  // The type is worked out while body still holds the bytes; the return below moves them away.
  std::string type = asset_content_type(key, body);
  return {200, std::move(type), std::move(body)};
}

Result<std::string> brotli_decompress(std::span<const unsigned char> compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return make_error("out of memory for the Brotli decoder");

  std::string out;
  std::array<unsigned char, 64 * 1024> chunk{};
  const std::uint8_t* next_in = compressed.data();
  std::size_t available_in = compressed.size();
  // This starting value lets the loop run at least once. The whole input is supplied up front, so
  // only a full output chunk is a reason for another round.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = chunk.data();
    std::size_t available_out = chunk.size();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // available_out is what the decoder left unused: with 100 bytes left of 65536, the first 65436
    // are appended.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
  }
  // The error code has to be read before the state that holds it is destroyed.
  const BrotliDecoderErrorCode code = BrotliDecoderGetErrorCode(state);
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return make_error("truncated Brotli stream");
    return make_error(std::string("Brotli stream is invalid: ") + BrotliDecoderErrorString(code));
  }
  // The decoder stops at the end of its stream, so leftover input means the entry is not exactly
  // one stream.
  if (available_in != 0) return make_error("trailing bytes after the Brotli stream");
  return out;
}

}  // namespace frostmarch
