/*
 * Turns the argument of a key option into a usable key or an error that names the option. For a
 * public key an existing file wins and must hold the key; otherwise the argument itself must be
 * the base64 text. A private key is loaded from a file only.
 */
#include "key_arguments.hpp"

#include <filesystem>

#include "core/base64.hpp"
#include "core/ed25519.hpp"
#include "core/files.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;

namespace {

// The result points into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_public_key_base64(std::string_view text) {
  // Decoding alone is not enough: the 32 bytes take 44 characters of padded base64, and text that
  // decodes to another length is refused.
  const auto bytes = base64::decode(text);
  return bytes && bytes->size() == kEd25519PublicKeyBytes;
}

bool is_regular_file(std::string_view argument) {
  std::error_code error;
  // With the error_code form a path that cannot be examined counts as no file instead of throwing,
  // so key text can be probed too.
  return fs::is_regular_file(utf8_path(argument), error);
}

Result<std::string> public_key_of_file(std::string_view argument) {
  auto text = read_whole_file(utf8_path(argument));
  if (!text) return make_error("--public-key " + std::string(argument) + ": " + text.error());
  const std::string_view key = trimmed(*text);
  if (is_public_key_base64(key)) return std::string(key);
  // A PEM header names its kind of key, so a mistaken private key file is recognised without its
  // contents entering the message.
  if (key.find("PRIVATE KEY") != std::string_view::npos)
    return make_error("--public-key " + std::string(argument) +
                      " is a private key; give the public key file keygen wrote beside it (release.pub)");
  return make_error("--public-key " + std::string(argument) +
                    " does not hold a public key: keygen writes it as one line of base64 (release.pub)");
}

}  // namespace

Result<std::string> read_public_key_argument(std::string_view argument) {
  if (is_regular_file(argument)) return public_key_of_file(argument);
  if (is_public_key_base64(trimmed(argument))) return std::string(trimmed(argument));
  return make_error("--public-key \"" + std::string(argument) +
                    "\" is neither a public key file nor the base64 of a 32-byte Ed25519 public key; give the "
                    "file keygen wrote (release.pub)");
}

Result<ReleaseSigner> read_private_key_argument(std::string_view argument) {
  // Such text may be the key itself, so the message leaves it out. The file test comes first
  // because a file name like "abcd" is valid base64 as well.
  if (!is_regular_file(argument) && base64::decode(trimmed(argument)))
    return make_error("--private-key takes the PEM file keygen wrote (release.pem), never the key as text");
  auto signer = ReleaseSigner::load(utf8_path(argument));
  if (!signer) return make_error("--private-key " + signer.error());
  return signer;
}

}  // namespace frostmarch::operator_tool
