#pragma once
// Ed25519 keys and detached signatures for launcher releases. The launcher checks a release
// against the public key built into it (the base64 of the 32 raw key bytes); the signature object
// "<file>.sig" holds the base64 of the 64 signature bytes.
#include <filesystem>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace frostmarch::operator_tool {

// Makes a key pair: the private key as PKCS#8 PEM readable by its owner only, the public key as
// one line of base64. Neither file may exist yet. Returns the public key's base64.
Result<std::string> generate_release_keys(const std::filesystem::path& private_key_file,
                                          const std::filesystem::path& public_key_file);

// The operator's private key, loaded once and checked to be an Ed25519 key.
class ReleaseSigner {
 public:
  static Result<ReleaseSigner> load(const std::filesystem::path& private_key_file);
  // Signs the file's bytes and writes "<file>.sig". Returns the .sig path.
  Result<std::filesystem::path> sign(const std::filesystem::path& file) const;

 private:
  struct Key;
  explicit ReleaseSigner(std::shared_ptr<const Key> key) : key_(std::move(key)) {}
  std::shared_ptr<const Key> key_;
};

}  // namespace frostmarch::operator_tool
