#pragma once
// Authenticity of a downloaded launcher: a detached Ed25519 signature over the whole file,
// published beside it as "<file>.sig" (base64 of the 64 signature bytes).
#include <filesystem>
#include <string_view>

namespace frostmarch {

// True only when public_key is base64 of 32 bytes, signature_text is base64 of 64 bytes (white
// space around it allowed) and the signature is valid for the file's bytes.
bool is_release_signature_valid(const std::filesystem::path& file, std::string_view signature_text,
                                std::string_view public_key);

}  // namespace frostmarch
