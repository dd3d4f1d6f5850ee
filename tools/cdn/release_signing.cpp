/*
 * Makes Ed25519 key pairs and signs statements about launcher files with OpenSSL. A signer is
 * loaded from a private key file and can then sign repeatedly. The version overload of sign
 * measures and hashes the file, builds the statement and hands it to the other overload, which
 * signs the statement's text and writes both beside the file. OpenSSL objects sit in unique_ptrs
 * with their own free functions, so early returns release them.
 */
#include "release_signing.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <memory>
#include <regex>
#include <vector>

#include "build_config.hpp"
#include "core/base64.hpp"
#include "core/files.hpp"
#include "object_files.hpp"
#include "platform/file_digest.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPublicKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using SignContextPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Reports the oldest queued OpenSSL error and clears the rest, so a later failure cannot pick up a
// stale one. With an empty queue the text is returned as it is.
std::string openssl_error(const std::string& what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return what;
  std::array<char, 256> text{};
  ERR_error_string_n(code, text.data(), text.size());
  return what + " (" + text.data() + ")";
}

// No cipher or passphrase is given, so the PEM text is unencrypted; generate_release_keys creates
// its file with owner-only permissions.
Result<std::string> private_key_pem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return make_error(openssl_error("the private key could not be encoded"));
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

Result<KeyPtr> read_private_key(const fs::path& file) {
  auto pem = read_whole_file(file);
  if (!pem) return make_error(file.string() + ": " + pem.error());
  // This BIO reads straight from pem's buffer without copying it, so pem must outlive the BIO.
  BioPtr bio(BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size())), BIO_free);
  KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  if (!key) return make_error(openssl_error(file.string() + ": not a PEM private key"));
  // PEM can hold other key types, such as RSA, which parse well but do not fit the raw key and
  // signature sizes used here.
  if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
    return make_error(file.string() + ": not an Ed25519 private key (make one with: frostmarch-cdn keygen)");
  return key;
}

// The base64 of the raw public key, as the launcher build setting takes it.
Result<std::string> public_key_base64(EVP_PKEY* key) {
  std::array<unsigned char, kPublicKeyBytes> raw{};
  std::size_t raw_size = raw.size();
  if (EVP_PKEY_get_raw_public_key(key, raw.data(), &raw_size) != 1 || raw_size != raw.size())
    return make_error(openssl_error("the public key could not be taken out of the private key"));
  return base64::encode(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

// The launcher compares dotted numbers and reads any other piece as 0, so "1.1-beta" would never
// count as newer than 1.0.0; only plain dotted numbers that fit 32 bits are published.
bool is_comparable_version(const std::string& version) {
  // At most ten digits a piece keeps std::stoull within 64 bits; empty pieces, as in "1..0" or
  // "1.", do not match.
  static const std::regex dotted("[0-9]{1,10}(\\.[0-9]{1,10})*");
  if (!std::regex_match(version, dotted)) return false;
  std::size_t start = 0;
  while (start < version.size()) {
    // The last piece has no dot, so npos is cut to the length: "1.0.1" gives starts 0, 2 and 4,
    // then 6 ends the loop.
    const std::size_t end = std::min(version.find('.', start), version.size());
    // 4294967295 still passes; 4294967296 does not.
    if (std::stoull(version.substr(start, end - start)) > UINT32_MAX) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

Status check_launcher_version(std::string_view version) {
  if (!is_comparable_version(std::string(version)))
    return make_error("the launcher version \"" + std::string(version) + "\" must be dotted numbers such as 1.0.1");
  return {};
}

Result<std::string> generate_release_keys(const fs::path& private_key_file, const fs::path& public_key_file) {
  // Checked up front too, so that an existing public key file does not leave a lone new private key.
  for (const auto& file : {private_key_file, public_key_file}) {
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link counts as existing too.
    if (fs::exists(fs::symlink_status(file, error)))
      return make_error(file.string() + ": already exists; it is not overwritten");
  }
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  if (!key) return make_error(openssl_error("no Ed25519 key could be generated"));

  // Both encodings are made before the first file is created, so a failure in either leaves
  // nothing on disk.
  auto public_base64 = public_key_base64(key.get());
  if (!public_base64) return std::move(public_base64).take_error();

  auto pem = private_key_pem(key.get());
  if (!pem) return std::move(pem).take_error();
  const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
  const auto world_readable = owner_only | fs::perms::group_read | fs::perms::others_read;
  if (auto written = create_new_file(private_key_file, *pem, owner_only); !written)
    return std::move(written).take_error();
  if (auto written = create_new_file(public_key_file, *public_base64 + "\n", world_readable); !written)
    return std::move(written).take_error();
  return public_base64;
}

// Defined here so that the header needs no OpenSSL types; copies of a signer share one key through
// the shared_ptr.
struct ReleaseSigner::Key {
  KeyPtr key;
};

Result<ReleaseSigner> ReleaseSigner::load(const fs::path& private_key_file) {
  auto key = read_private_key(private_key_file);
  if (!key) return std::move(key).take_error();
  return ReleaseSigner(std::make_shared<const Key>(Key{std::move(key).value()}));
}

Result<std::string> ReleaseSigner::public_key() const { return public_key_base64(key_->key.get()); }

Result<fs::path> ReleaseSigner::sign(const fs::path& file, std::string_view version) const {
  if (auto checked = check_launcher_version(version); !checked) return std::move(checked).take_error();
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error) return make_error(file.string() + ": " + error.message());
  auto digest = sha256_file_hex(file);
  if (!digest) return make_error(file.string() + ": " + digest.error());
  return sign(file, ReleaseStatement{build::kAppId, std::string(version), size, std::move(digest).value()});
}

// Reads nothing from the program file and does not check the version: the statement is signed as
// given, and the path only names the output and appears in errors.
Result<fs::path> ReleaseSigner::sign(const fs::path& file, const ReleaseStatement& statement) const {
  const std::string body = release_statement_body(statement);
  SignContextPtr context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::array<unsigned char, kSignatureBytes> signature{};
  std::size_t signature_size = signature.size();
  // Ed25519 does its own hashing, so the digest type is null and the whole body goes into one
  // EVP_DigestSign call.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_->key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &signature_size,
                     reinterpret_cast<const unsigned char*>(body.data()), body.size()) != 1 ||
      signature_size != signature.size())
    return make_error(openssl_error(file.string() + ": its statement could not be signed"));

  fs::path signature_file = file;
  // The += appends without a separator: "launcher.exe" becomes "launcher.exe.sig".
  signature_file += ".sig";
  const std::string document = signed_release_statement(
      statement, std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
  if (auto written = write_document(signature_file, document); !written) return std::move(written).take_error();
  return signature_file;
}

}  // namespace frostmarch::operator_tool
