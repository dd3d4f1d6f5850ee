// SHA-256 throughput of the launcher's digest code path (OpenSSL EVP), on Linux or, cross-built,
// under Wine. Hashes an in-memory buffer in 64 KiB pieces, as the client check reads files, and
// reports the best of three passes, since other work on the machine only ever slows a pass.
//
//   sha256_speed [MEBIBYTES]    (per pass, default 1024)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <openssl/evp.h>

namespace {

// Seconds for one pass; the digest's first byte goes to `first_byte` so the work is not optimised away.
double hash_pass(const std::vector<unsigned char>& piece, long pieces, unsigned char& first_byte) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < pieces; ++i) EVP_DigestUpdate(context, piece.data(), piece.size());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  EVP_MD_CTX_free(context);
  first_byte = digest[0];
  return seconds.count();
}

}  // namespace

int main(int argc, char** argv) {
  const long mebibytes = argc > 1 ? std::atol(argv[1]) : 1024;
  if (mebibytes <= 0) {
    std::fprintf(stderr, "usage: sha256_speed [MEBIBYTES]\n");
    return 2;
  }
  std::vector<unsigned char> piece(64 * 1024);
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<unsigned char>(i * 131 + 7);
  const long pieces = mebibytes * 16;

  double best = 0;
  unsigned char first_byte = 0;
  for (int pass = 0; pass < 3; ++pass) {
    const double seconds = hash_pass(piece, pieces, first_byte);
    best = pass == 0 ? seconds : std::min(best, seconds);
  }
  const double bytes = static_cast<double>(pieces) * piece.size();
  std::printf("sha256: %ld MiB in %.3f s, %.2f GB/s (best of 3; digest starts %02x)\n", mebibytes, best,
              bytes / best / 1e9, first_byte);
  return 0;
}
