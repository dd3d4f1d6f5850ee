#pragma once
// Signs test releases the way the operator tool does: a release statement (application id,
// version, size, SHA-256) signed with Ed25519.
// The key pair below exists only for tests; no launcher that players get carries it.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "build_config.hpp"
#include "core/base64.hpp"
#include "core/sha256.hpp"
#include "selfupdate/release_statement.hpp"

namespace frostmarch::testing {

inline constexpr const char* kTestReleasePrivateKey = "8LNpUhrl8XmM79IxccRZnRFhfMM42vjmX0B+L+a8OCk=";
inline constexpr const char* kTestReleasePublicKey = "4sows3MXZK2ySm3P0qShOni+eF6RH71qjL34g7v4abc=";

using PrivateKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// base64 of the 64-byte signature of message.
inline std::string sign_release(std::string_view message, const PrivateKey& key) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char signature[64];
  std::size_t length = sizeof signature;
  if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1) {
    throw std::runtime_error("signing failed");
  }
  return base64::encode(std::string_view(reinterpret_cast<const char*>(signature), length));
}

// Under a base64 32-byte private key.
inline std::string sign_release(std::string_view message, std::string_view private_key = kTestReleasePrivateKey) {
  const auto seed = base64::decode(private_key).value();
  PrivateKey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                              reinterpret_cast<const unsigned char*>(seed.data()), seed.size()),
                 EVP_PKEY_free);
  return sign_release(message, key);
}

// Under the private key of a PEM file, such as the build tree's release key.
inline std::string sign_release_with_pem(std::string_view message, const std::string& pem_file) {
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(pem_file.c_str(), "r"), std::fclose);
  if (!file) throw std::runtime_error("cannot open " + pem_file);
  PrivateKey key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  return sign_release(message, key);
}

// What the operator tool states about release bytes `program` published as `version`.
inline ReleaseStatement statement_of(std::string_view program, std::string version,
                                     std::string app_id = build::kAppId) {
  Sha256 digest;
  digest.update(std::span(program.data(), program.size()));
  return {std::move(app_id), std::move(version), program.size(), digest.finish_hex()};
}

// The "<file>.sig" document for the statement, signed under a base64 32-byte private key.
inline std::string signed_statement(const ReleaseStatement& statement,
                                    std::string_view private_key = kTestReleasePrivateKey) {
  const auto signature = base64::decode(sign_release(release_statement_body(statement), private_key)).value();
  return signed_release_statement(statement, signature);
}

// The same under the private key of a PEM file, such as the build tree's release key.
inline std::string signed_statement_with_pem(const ReleaseStatement& statement, const std::string& pem_file) {
  const auto signature = base64::decode(sign_release_with_pem(release_statement_body(statement), pem_file)).value();
  return signed_release_statement(statement, signature);
}

}  // namespace frostmarch::testing
