#pragma once
// Ed25519 signature checks (RFC 8032). The one place that names the crypto library for them, so
// that another platform can put its own implementation behind the same call.
#include <cstddef>
#include <string_view>

namespace frostmarch {

inline constexpr std::size_t kEd25519PublicKeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;

// True only when public_key holds 32 raw key bytes, signature 64 raw signature bytes, and the
// signature is valid for message under that key.
bool ed25519_verify(std::string_view public_key, std::string_view signature, std::string_view message);

}  // namespace frostmarch
