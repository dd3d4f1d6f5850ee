/*
 * Decodes a zstd delta against a mapped reference straight into a mapped output file, hashing the
 * bytes as they appear. The stated size is checked first, then the decoder is set up and the
 * output created, and a loop feeds the delta in blocks until the frame is whole. What follows the
 * frame, the final size and the closing of the output are checked before the digest is returned.
 * The reference mapping and the output buffer must stay in place while the decoder runs, because
 * it reads from both.
 */
#include "patches/delta_rebuild.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_d_stableOutBuffer
#include <zstd.h>

#include "core/sha256.hpp"
#include "core/system_failure.hpp"
#include "platform/binary_file.hpp"
#include "platform/file_mapping.hpp"

namespace frostmarch {
namespace {

// The delta is read in blocks of this size.
constexpr std::size_t kDeltaBlockBytes = 64 * 1024;
// Decoded bytes are written back to the disk and let go from memory every so many.
constexpr std::uint64_t kWriteBackBytes = 8 * 1024 * 1024;
// The largest window the list's deltas are made with: 2 GiB files.
constexpr int kLargestWindowLog = 31;

struct DctxFree {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};
using Decoder = std::unique_ptr<ZSTD_DCtx, DctxFree>;

Error damaged(const std::string& what) { return make_error("the delta " + what, ErrorKind::Damaged); }

Result<Decoder> decoder_for(std::span<const char> reference) {
  Decoder decoder(ZSTD_createDCtx());
  if (!decoder) return make_error("the zstd decoder could not be made");
  // zstd's own maximum is smaller on 32-bit builds, and a value above it would be refused as a
  // setting.
  const int window_log = std::min(kLargestWindowLog, ZSTD_WINDOWLOG_MAX);
  for (const size_t code : {ZSTD_DCtx_setParameter(decoder.get(), ZSTD_d_windowLogMax, window_log),
                            ZSTD_DCtx_setParameter(decoder.get(), ZSTD_d_stableOutBuffer, 1),
                            reference.empty() ? size_t{0}
                                              : ZSTD_DCtx_refPrefix(decoder.get(), reference.data(), reference.size())}) {
    if (ZSTD_isError(code)) return make_error(std::string("the zstd decoder refused a setting: ") + ZSTD_getErrorName(code));
  }
  return decoder;
}

// The frame must state the new file's size before anything is decoded.
Status check_stated_size(std::span<const char> start, std::uint64_t size) {
  // An empty delta ends up here with no bytes and is reported as not starting with a zstd frame.
  const unsigned long long stated = ZSTD_getFrameContentSize(start.data(), start.size());
  if (stated == ZSTD_CONTENTSIZE_ERROR) return damaged("does not start with a zstd frame");
  if (stated == ZSTD_CONTENTSIZE_UNKNOWN) return damaged("does not state the size of the file it makes");
  if (stated != size) {
    return damaged("makes a file of " + std::to_string(stated) + " bytes, not the " + std::to_string(size) + " listed");
  }
  return {};
}

}  // namespace

Result<std::string> rebuild_from_delta(const std::filesystem::path& reference, const std::filesystem::path& delta,
                                       const std::filesystem::path& output, std::uint64_t size, const PauseFlag& stop) {
  auto base = MappedInput::open(reference);
  if (!base) return std::move(base).take_error();
  auto input = InputFile::open(delta);
  if (!input) return about_path(delta, std::move(input).take_error());
  std::vector<char> block(kDeltaBlockBytes);
  auto read = input->read(block);
  if (!read) return about_path(delta, std::move(read).take_error());
  // Checked before the output is created, so a delta for another size leaves an existing output
  // file untouched.
  if (auto stated = check_stated_size(std::span(block.data(), *read), size); !stated) return std::move(stated).take_error();

  auto decoder = decoder_for(base->bytes());
  if (!decoder) return std::move(decoder).take_error();
  auto target = MappedOutput::create(output, size);
  if (!target) return std::move(target).take_error();

  ZSTD_outBuffer out{target->bytes().data(), target->bytes().size(), 0};
  ZSTD_inBuffer in{block.data(), *read, 0};
  Sha256 digest;
  std::size_t hashed = 0;
  std::size_t frame_left = 1;  // ZSTD_decompressStream's hint; 0 once the frame is whole
  while (frame_left != 0) {
    if (stop && stop->load()) return paused_by_user();
    // The decoder may stop with input still unread, so a new block is loaded only once the last
    // one is used up.
    if (in.pos == in.size) {
      read = input->read(block);
      if (!read) return about_path(delta, std::move(read).take_error());
      if (*read == 0) return damaged("ends before the file it makes is complete");
      in = {block.data(), *read, 0};
    }
    frame_left = ZSTD_decompressStream(decoder->get(), &out, &in);
    if (ZSTD_isError(frame_left)) {
      return damaged(std::string("does not apply to the file in place: ") + ZSTD_getErrorName(frame_left));
    }
    // Only the bytes added by this call are hashed: with 100000 hashed and the position now at
    // 228000, the next 128000 go in.
    digest.update(std::span(static_cast<const char*>(out.dst) + hashed, out.pos - hashed));
    hashed = out.pos;
    if (out.pos >= kWriteBackBytes) {
      // Rounded down to whole steps: at 20 MiB decoded the argument is 16 MiB, and the unfinished
      // step waits.
      if (auto written = target->write_back(out.pos - out.pos % kWriteBackBytes); !written) {
        return about_path(output, std::move(written).take_error());
      }
    }
  }
  // One frame and nothing after it.
  if (in.pos != in.size) return damaged("holds more than one zstd frame");
  // The frame may end exactly where a block does, so one more read has to prove that the delta
  // ends there too.
  read = input->read(block);
  if (!read) return about_path(delta, std::move(read).take_error());
  if (*read != 0) return damaged("holds more than one zstd frame");
  if (out.pos != size) return damaged("made " + std::to_string(out.pos) + " bytes, not the " + std::to_string(size) + " listed");
  if (auto closed = target->close(); !closed) return about_path(output, std::move(closed).take_error());
  return digest.finish_hex();
}

}  // namespace frostmarch
