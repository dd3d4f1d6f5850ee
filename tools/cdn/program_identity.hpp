#pragma once
// Whether a launcher program fits the release it is published or signed as: a launcher of this
// application, built as that version, that checks its next update with the public key of the
// signing key (else players who install it could never verify a release after it).
#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch::operator_tool {

// The program's identity (read from the file, not run) against the version and the signing key's
// public key (base64). The error names the difference and how to mend it.
Status check_program_identity(const std::filesystem::path& program, std::string_view version,
                              std::string_view signing_public_key);

}  // namespace frostmarch::operator_tool
