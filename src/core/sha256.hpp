#pragma once
// SHA-256 (FIPS 180-4) over a stream of blocks, written as 64 lower-case hexadecimal digits.
#include <memory>
#include <span>
#include <string>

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

}  // namespace frostmarch
