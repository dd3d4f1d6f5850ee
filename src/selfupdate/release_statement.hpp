#pragma once
// A launcher release is published with a signed statement of what it is, at "<file>.sig" beside
// the program. The statement is a few lines of text, each "name value" ended by a line feed, in
// this order and nothing else:
//
//   frostmarch-release 1
//   app net.frostmarch.launcher
//   version 1.0.1
//   size 4181232
//   sha256 <64 lower-case hex digits>
//   signature <base64 of the 64-byte Ed25519 signature of every line above, line feeds included>
//
// Signing the version with the program means an old genuine release cannot be offered again under
// a newer number, and signing digest and size means the statement fits one program only.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch {

struct ReleaseStatement {
  std::string app_id;
  std::string version;
  std::uint64_t size_bytes = 0;
  std::string sha256;  // lower-case hex
};

// The signed part of the statement: every line but the signature.
std::string release_statement_body(const ReleaseStatement& statement);

// The document published at "<file>.sig": the body and the signature line (raw signature bytes in).
std::string signed_release_statement(const ReleaseStatement& statement, std::string_view signature);

// What a statement says, read strictly but without checking its signature: the operator tool
// compares the size and digest it names with the program on the CDN.
Result<ReleaseStatement> read_release_statement(std::string_view document);

// What the launcher expects of the release it is about to install.
struct ExpectedRelease {
  std::string_view public_key;         // base64 of the 32-byte key built into the launcher
  std::string_view app_id;             // the launcher's own application id
  std::string_view announced_version;  // the release descriptor's version
  std::string_view running_version;    // the launcher's own version
};

// Reads the document strictly, checks its signature under the expected key and its application
// id and version against the expectation. The statement on success; otherwise a short reason
// ("it is signed with a key other than this launcher's", ...) for the player's message.
Result<ReleaseStatement> verify_release_statement(std::string_view document, const ExpectedRelease& expected);

}  // namespace frostmarch
