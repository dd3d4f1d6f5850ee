#pragma once
// Keys on the command line, one form for every subcommand: the files keygen wrote (the private
// key's PEM file, the public key's one line of base64). A public key may also be given as that
// base64 text itself, the form of the launcher build setting FROSTMARCH_UPDATE_PUBLIC_KEY. Each is
// read before a subcommand does anything, and a key that cannot be used is named with its option.
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "release_signing.hpp"

namespace frostmarch::operator_tool {

// --public-key: the base64 of the 32-byte Ed25519 public key, from a file holding it or the text.
Result<std::string> read_public_key_argument(std::string_view argument);

// --private-key: the signer of the PEM file keygen wrote. A private key is never taken as text,
// which would stay in the shell's history and the process list.
Result<ReleaseSigner> read_private_key_argument(std::string_view argument);

}  // namespace frostmarch::operator_tool
