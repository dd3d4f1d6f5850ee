/*
 * Compresses a target file against a base file into one zstd frame that refers to the base instead
 * of repeating it. Both files are mapped, the compressor takes the base as its prefix, and each
 * chunk it makes goes to the hash and to a temporary file, which gets the final name only once
 * complete and flushed. The mappings must stay open while compression runs, because zstd reads
 * from them directly. Passing the size limit is an ordinary result, not an error.
 */
#include "delta_object.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// ZSTD_c_stableInBuffer lets the compressor read the mapped file where it lies instead of copying
// it into a window-sized buffer of its own.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include "core/sha256.hpp"
#include "core/system_failure.hpp"
#include "platform/binary_file.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_mapping.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;

namespace {

// zstd's default level: the changed blocks of a patch archive are compressed data already, so a
// slower level finds little more, while long-distance matching finds the unchanged blocks.
constexpr int kCompressionLevel = 3;
constexpr std::size_t kOutputChunkBytes = 1 << 20;
constexpr unsigned kSmallestWindowLog = 10;
constexpr unsigned kLargestWindowLog = 31;

struct FreeCompressor {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};
using Compressor = std::unique_ptr<ZSTD_CCtx, FreeCompressor>;

// The smallest window that reaches from the end of the new content back over the whole of the
// larger file.
unsigned window_log_for(std::uint64_t largest) {
  // 3,000,000 bytes give 22, since 2^21 is 2,097,152 and 2^22 is 4,194,304; sizes up to 1,024 stay
  // at 10. The result stops at 31, so files must keep to kLargestDeltaFileBytes for the window to
  // cover them.
  unsigned log = kSmallestWindowLog;
  while (log < kLargestWindowLog && (std::uint64_t{1} << log) < largest) ++log;
  return log;
}

Status zstd_status(std::size_t code) {
  if (ZSTD_isError(code)) return make_error(std::string("zstd: ") + ZSTD_getErrorName(code));
  return {};
}

Result<Compressor> patch_from_compressor(std::span<const char> base, std::uint64_t target_size) {
  Compressor compressor(ZSTD_createCCtx());
  if (!compressor) return make_error("zstd: out of memory");
  ZSTD_CCtx* context = compressor.get();
  const auto window_log = static_cast<int>(window_log_for(std::max<std::uint64_t>(base.size(), target_size)));
  for (const auto& [parameter, value] : {std::pair{ZSTD_c_compressionLevel, kCompressionLevel},
                                        std::pair{ZSTD_c_enableLongDistanceMatching, 1},
                                        std::pair{ZSTD_c_windowLog, window_log},
                                        std::pair{ZSTD_c_checksumFlag, 1},
                                        std::pair{ZSTD_c_stableInBuffer, 1}})
    if (auto set = zstd_status(ZSTD_CCtx_setParameter(context, parameter, value)); !set) return std::move(set).take_error();
  // zstd records this size in the frame header and reports an error if the input turns out to
  // differ, so it must be the target's exact size, set before compression starts.
  if (auto pledged = zstd_status(ZSTD_CCtx_setPledgedSrcSize(context, target_size)); !pledged)
    return std::move(pledged).take_error();
  // Only a reference is kept, and it counts for one frame: the base bytes must stay mapped and
  // unchanged until the last chunk is out.
  if (auto prefix = zstd_status(ZSTD_CCtx_refPrefix(context, base.data(), base.size())); !prefix)
    return std::move(prefix).take_error();
  return compressor;
}

// The temporary file a delta is written to, removed unless it took its final name.
class PendingFile {
 public:
  explicit PendingFile(fs::path path) : path_(std::move(path)) {}
  ~PendingFile() {
    std::error_code ignored;
    if (!kept_) fs::remove(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  bool kept_ = false;
};

}  // namespace

Result<std::optional<PublishedFile>> write_delta_object(const fs::path& base, const fs::path& target, const fs::path& dest,
                                                        std::uint64_t most_bytes) {
  auto base_map = MappedInput::open(base);
  if (!base_map) return about_path(base, std::move(base_map).take_error());
  auto target_map = MappedInput::open(target);
  if (!target_map) return about_path(target, std::move(target_map).take_error());
  const std::span<const char> new_bytes = target_map->bytes();
  auto compressor = patch_from_compressor(base_map->bytes(), new_bytes.size());
  if (!compressor) return std::move(compressor).take_error();

  std::error_code error;
  fs::create_directories(dest.parent_path(), error);
  if (error) return about_path(dest.parent_path(), system_failure(error));
  // Declared before `out`, so on an early return it is destroyed after it and the removal comes
  // last. The suffix keeps the temporary in dest's own folder, where a rename can simply replace
  // the name.
  PendingFile pending(fs::path(dest) += ".tmp");
  auto out = OutputFile::create(pending.path());
  if (!out) return about_path(pending.path(), std::move(out).take_error());

  Sha256 hasher;
  PublishedFile published;
  std::vector<char> chunk(kOutputChunkBytes);
  // A stable input buffer must have the same pointer and size on every call, so this is made once,
  // outside the loop, and only zstd advances its position.
  ZSTD_inBuffer input{new_bytes.data(), new_bytes.size(), 0};
  for (std::size_t left = 1; left != 0;) {
    ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
    // With ZSTD_e_end the return value is an error code or the bytes still to be flushed, 0 once
    // the frame is complete; `left` starts at 1 only to enter the loop.
    left = ZSTD_compressStream2(compressor->get(), &output, &input, ZSTD_e_end);
    if (auto compressed = zstd_status(left); !compressed) return std::move(compressed).take_error();
    const std::span<const char> made(chunk.data(), output.pos);
    published.size_bytes += made.size();
    // Tested before the chunk is hashed or written. With a limit of 1,500,000, a first full chunk
    // of 1,048,576 bytes is written; a second makes 2,097,152, so nullopt is returned and
    // `pending` removes the temporary.
    if (published.size_bytes > most_bytes) return std::optional<PublishedFile>();
    hasher.update(made);
    if (auto written = out->write(made); !written) return about_path(pending.path(), std::move(written).take_error());
    out->start_flush();
  }
  published.sha256 = hasher.finish_hex();
  if (auto flushed = out->flush(); !flushed) return about_path(pending.path(), std::move(flushed).take_error());
  if (auto closed = out->close(); !closed) return about_path(pending.path(), std::move(closed).take_error());
  fs::rename(pending.path(), dest, error);
  if (error) return about_path(dest, system_failure(error));
  // Comes after the rename so that a failed rename still removes the temporary. If the folder
  // flush below fails, the caller gets an error although dest is already in place.
  pending.keep();
  if (auto flushed = flush_folder(dest.parent_path()); !flushed) return about_path(dest.parent_path(), std::move(flushed).take_error());
  return std::optional(std::move(published));
}

}  // namespace frostmarch::operator_tool
