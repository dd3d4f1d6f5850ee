#pragma once
// Decompression of one entry's data as it is read from the archive file.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/binary_file.hpp"
#include "core/result.hpp"

namespace frostmarch::zip {

// The entry's compressed bytes: a window of the archive file starting at the current position.
class CompressedSource {
 public:
  CompressedSource(std::shared_ptr<InputFile> file, std::uint64_t length) : file_(std::move(file)), left_(length) {}
  // Up to buffer.size() bytes; 0 when the window (or, for a cut-short file, the file) ends.
  Result<std::size_t> read(std::span<char> buffer);

 private:
  std::shared_ptr<InputFile> file_;
  std::uint64_t left_;
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  // Fills as much of `out` as the data allows; 0 at the end of the entry.
  virtual Result<std::size_t> read(std::span<char> out) = 0;
};

bool is_supported_method(std::uint16_t method);

// A decoder for one of the supported methods: 0 stored, 8 Deflate, 12 bzip2, 93 Zstandard.
std::unique_ptr<Decoder> make_decoder(std::uint16_t method, CompressedSource source);

}  // namespace frostmarch::zip
