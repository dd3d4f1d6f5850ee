#pragma once
// SHA-256 (FIPS 180-4) over a stream of blocks, written as 64 lower-case hexadecimal digits.
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "core/result.hpp"

namespace frostmarch {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::span<const char> bytes);
  // The digest of everything fed so far; the hasher starts over afterwards.
  std::string finish_hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// Digest of a whole file read in 65,536-byte blocks; the system's description on failure.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace frostmarch
