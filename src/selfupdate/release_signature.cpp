/*
 * Checks a detached Ed25519 signature over a file with OpenSSL. The key and signature texts are
 * decoded and their lengths checked before the file is read, so malformed input costs no file
 * access. Each failure on the way, an unreadable file included, gives the same false.
 */
#include "selfupdate/release_signature.hpp"

#include <memory>
#include <optional>
#include <string>

#include <openssl/evp.h>

#include "core/base64.hpp"
#include "core/files.hpp"

namespace frostmarch {
namespace {

// For " \nQUJD\n" first is 2 and the last kept index 5, so 5 - 2 + 1 = 4 characters remain; a text
// of blanks alone gives an empty view.
std::string_view trim_ascii_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool ed25519_verify(const std::string& key, const std::string& signature, const std::string& message) {
  std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> context(EVP_MD_CTX_new());
  if (!pkey || !context) return false;
  // The digest argument is null because Ed25519 does its own hashing; OpenSSL refuses a digest
  // named here.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Compared with 1 because OpenSSL may also return a negative value for an error, which would
  // read as true.
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace

bool is_release_signature_valid(const std::filesystem::path& file, std::string_view signature_text,
                                std::string_view public_key) {
  const auto key = base64::decode(public_key);
  const auto signature = base64::decode(trim_ascii_blanks(signature_text));
  if (!key || key->size() != 32 || !signature || signature->size() != 64) return false;
  // Ed25519 signs the message itself, not a digest, so the file is read whole.
  const auto bytes = read_whole_file(file);
  return bytes && ed25519_verify(*key, *signature, *bytes);
}

}  // namespace frostmarch
