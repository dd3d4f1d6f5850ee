#pragma once
// Ed25519 keys and signed release statements for launcher releases. The launcher checks a
// release's statement (selfupdate/release_statement.hpp), published as "<file>.sig", against the
// public key built into it (the base64 of the 32 raw key bytes).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "selfupdate/release_statement.hpp"

namespace frostmarch::operator_tool {

// Launcher versions are plain dotted numbers that fit 32 bits each: the launcher reads any other
// piece as 0, so "1.1-beta" would never count as newer than 1.0.0.
Status check_launcher_version(std::string_view version);

// Makes a key pair: the private key as PKCS#8 PEM readable by its owner only, the public key as
// one line of base64. Neither file may exist yet. Returns the public key's base64.
Result<std::string> generate_release_keys(const std::filesystem::path& private_key_file,
                                          const std::filesystem::path& public_key_file);

// The operator's private key, loaded once and checked to be an Ed25519 key.
class ReleaseSigner {
 public:
  static Result<ReleaseSigner> load(const std::filesystem::path& private_key_file);
  // The matching public key as the launcher build setting takes it (base64 of the raw key).
  Result<std::string> public_key() const;
  // The statement that the program `file` is release `version` of this build's application, signed.
  // Writes it to "<file>.sig" and returns that path.
  Result<std::filesystem::path> sign(const std::filesystem::path& file, std::string_view version) const;
  // The same for a program whose size and digest are already known.
  Result<std::filesystem::path> sign(const std::filesystem::path& file, const ReleaseStatement& statement) const;

 private:
  struct Key;
  explicit ReleaseSigner(std::shared_ptr<const Key> key) : key_(std::move(key)) {}
  std::shared_ptr<const Key> key_;
};

}  // namespace frostmarch::operator_tool
