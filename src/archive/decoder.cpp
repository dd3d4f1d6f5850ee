/*
 * Turns one archive entry's data into plain bytes, in pieces of whatever size the caller offers.
 * make_decoder picks a decoder by method number and gives it the CompressedSource, which ends at
 * the entry's last byte. Stored data goes straight into the caller's buffer, while the three
 * compressed methods stage their input in an Input and keep the library's state from one read to
 * the next. Reading therefore runs strictly forward. Malformed data is reported as Damaged, but
 * data that merely stops early ends like a finished entry, so callers must compare the checksum.
 */
#include "archive/decoder.hpp"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

namespace frostmarch::zip {
namespace {

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflate = 8;
constexpr std::uint16_t kBzip2 = 12;
constexpr std::uint16_t kZstandard = 93;

constexpr std::size_t kInputBufferBytes = 256 * 1024;

// Compressed input staged in one buffer, refilled from the source when used up.
class Input {
 public:
  explicit Input(CompressedSource source) : source_(std::move(source)), buffer_(kInputBufferBytes) {}

  // Refills when empty; false at the end of the data.
  Result<bool> ensure() {
    // Refilling only when everything is consumed keeps unread bytes from being overwritten, as
    // each refill starts at the front of the buffer.
    if (pos_ < end_) return true;
    if (exhausted_) return false;
    auto n = source_.read(buffer_);
    if (!n) return std::move(n).take_error();
    pos_ = 0;
    end_ = *n;
    // The end is remembered, so later calls return false without asking the source again.
    if (*n == 0) exhausted_ = true;
    return *n > 0;
  }
  char* data() { return buffer_.data() + pos_; }
  std::size_t available() const { return end_ - pos_; }
  // n must not exceed available(), or pos_ would pass end_ and available() would wrap round.
  void consume(std::size_t n) { pos_ += n; }

 private:
  CompressedSource source_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;
};

// Clamps a request to what one call of a C decompressor can take.
unsigned clamp_uint(std::size_t n) { return static_cast<unsigned>(std::min<std::size_t>(n, UINT_MAX)); }

class StoredDecoder : public Decoder {
 public:
  explicit StoredDecoder(CompressedSource source) : source_(std::move(source)) {}
  Result<std::size_t> read(std::span<char> out) override {
    std::size_t filled = 0;
    // The source may return fewer bytes than asked for, so the loop goes on until the buffer is
    // full or the data ends.
    while (filled < out.size()) {
      auto n = source_.read(out.subspan(filled));
      if (!n) return std::move(n).take_error();
      if (*n == 0) break;
      filled += *n;
    }
    return filled;
  }

 private:
  CompressedSource source_;
};

class DeflateDecoder : public Decoder {
 public:
  explicit DeflateDecoder(CompressedSource source) : input_(std::move(source)) {
    stream_ = {};
    // Negative window bits select raw Deflate, without the zlib header and trailer, which is how
    // ZIP entries hold it.
    inflateInit2(&stream_, -MAX_WBITS);
  }
  ~DeflateDecoder() override { inflateEnd(&stream_); }

  Result<std::size_t> read(std::span<char> out) override {
    std::size_t filled = 0;
    // done_ outlasts the call, so once the stream has ended further reads return 0 without calling
    // inflate again.
    while (filled < out.size() && !done_) {
      auto more = input_.ensure();
      if (!more) return std::move(more).take_error();
      // Without more input the decoder may still hold output; data cut short ends without progress
      // and the checksum tells.
      stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
      stream_.avail_in = *more ? clamp_uint(input_.available()) : 0;
      stream_.next_out = reinterpret_cast<Bytef*>(out.data() + filled);
      stream_.avail_out = clamp_uint(out.size() - filled);
      // inflate counts both fields down, so the differences give the progress: 1000 bytes offered
      // and 200 left means 800 consumed.
      const unsigned in_before = stream_.avail_in;
      const unsigned out_before = stream_.avail_out;
      const int status = inflate(&stream_, Z_NO_FLUSH);
      input_.consume(in_before - stream_.avail_in);
      filled += out_before - stream_.avail_out;
      if (status == Z_STREAM_END) {
        // Z_BUF_ERROR, accepted in the next test, only says that no progress was possible with
        // these buffers; it is not damage.
        done_ = true;
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        return make_error(std::string("invalid Deflate data: ") + (stream_.msg ? stream_.msg : "corrupt stream"),
                          ErrorKind::Damaged);
      } else if (!*more && stream_.avail_out == out_before) {
        // With no input left and nothing produced, another round would change nothing, so leaving
        // here prevents an endless loop.
        break;
      }
    }
    return filled;
  }

 private:
  Input input_;
  z_stream stream_;
  bool done_ = false;
};

// Runs the same loop as DeflateDecoder: offer input, measure progress by the before and after
// counts, stop at the stream's end or when nothing moves.
class Bzip2Decoder : public Decoder {
 public:
  explicit Bzip2Decoder(CompressedSource source) : input_(std::move(source)) {
    stream_ = {};
    // The zeros ask for no diagnostic output and for the normal algorithm instead of the slower
    // one that uses less memory.
    BZ2_bzDecompressInit(&stream_, 0, 0);
  }
  ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&stream_); }

  Result<std::size_t> read(std::span<char> out) override {
    std::size_t filled = 0;
    while (filled < out.size() && !done_) {
      auto more = input_.ensure();
      if (!more) return std::move(more).take_error();
      stream_.next_in = input_.data();
      stream_.avail_in = *more ? clamp_uint(input_.available()) : 0;
      stream_.next_out = out.data() + filled;
      stream_.avail_out = clamp_uint(out.size() - filled);
      const unsigned in_before = stream_.avail_in;
      const unsigned out_before = stream_.avail_out;
      const int status = BZ2_bzDecompress(&stream_);
      input_.consume(in_before - stream_.avail_in);
      filled += out_before - stream_.avail_out;
      if (status == BZ_STREAM_END) {
        done_ = true;
      } else if (status != BZ_OK) {
        // bzip2 reports a lack of input as BZ_OK, so unlike with zlib no second harmless status
        // has to be let through.
        return make_error("invalid bzip2 data (error " + std::to_string(status) + ")", ErrorKind::Damaged);
      } else if (!*more && stream_.avail_out == out_before) {
        break;
      }
    }
    return filled;
  }

 private:
  Input input_;
  bz_stream stream_;
  bool done_ = false;
};

class ZstandardDecoder : public Decoder {
 public:
  explicit ZstandardDecoder(CompressedSource source) : input_(std::move(source)), context_(ZSTD_createDCtx()) {}
  ~ZstandardDecoder() override { ZSTD_freeDCtx(context_); }

  Result<std::size_t> read(std::span<char> out) override {
    // output.pos doubles as the count of bytes filled, since the library advances it on each call.
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    while (output.pos < output.size) {
      auto more = input_.ensure();
      if (!more) return std::move(more).take_error();
      // Frames may follow each other; the data ends when the input does at a frame boundary.
      if (!*more && frame_done_) break;
      ZSTD_inBuffer in{input_.data(), *more ? input_.available() : 0, 0};
      const std::size_t before = output.pos;
      const std::size_t status = ZSTD_decompressStream(context_, &output, &in);
      // in.pos is the number of bytes taken from this piece; the rest stays in the Input for the
      // next round or the next read.
      input_.consume(in.pos);
      if (ZSTD_isError(status)) {
        return make_error(std::string("invalid Zstandard data: ") + ZSTD_getErrorName(status), ErrorKind::Damaged);
      }
      // Zero means a frame is fully decoded and flushed; other non-error values mean there is more
      // to come. The flag is a member because a frame can end just as the caller's buffer fills,
      // and the next read must still know it.
      frame_done_ = status == 0;
      if (!*more && output.pos == before) break;  // cut short: the checksum tells
    }
    return output.pos;
  }

 private:
  Input input_;
  ZSTD_DCtx* context_;
  bool frame_done_ = false;
};

}  // namespace

Result<std::size_t> CompressedSource::read(std::span<char> buffer) {
  // Limits the read to the entry: with a 256 KiB buffer and 1000 bytes left, 1000 are requested,
  // so data behind the entry is not taken for its own.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left_));
  if (want == 0) return std::size_t{0};
  // The source keeps no offset of its own, so nothing else may move this file's position while the
  // entry is being read.
  auto n = file_->read(buffer.first(want));
  if (!n) return std::move(n).take_error();
  // A file that ends early closes the window too, so later reads return 0 without touching the
  // file.
  left_ = *n == 0 ? 0 : left_ - *n;
  return *n;
}

bool is_supported_method(std::uint16_t method) {
  return method == kStored || method == kDeflate || method == kBzip2 || method == kZstandard;
}

std::unique_ptr<Decoder> make_decoder(std::uint16_t method, CompressedSource source) {
  switch (method) {
    case kDeflate: return std::make_unique<DeflateDecoder>(std::move(source));
    case kBzip2: return std::make_unique<Bzip2Decoder>(std::move(source));
    case kZstandard: return std::make_unique<ZstandardDecoder>(std::move(source));
    // Any other number lands here as well and would be copied out undecoded, so check
    // is_supported_method first.
    default: return std::make_unique<StoredDecoder>(std::move(source));
  }
}

}  // namespace frostmarch::zip
