/*
 * Checks the yes-or-no answer on whether a file's bytes carry a valid release signature under a
 * given public key. A small file is written and signed once, then the table spoils the signature
 * or the key, one at a time. Bad input of any tested kind gives false, just as a wrong signature
 * does.
 */
#include "selfupdate/release_signature.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "support/release_signing.hpp"
#include "support/temp_folder.hpp"

namespace frostmarch {
namespace {

using testing::kTestReleasePublicKey;
using testing::sign_release;

TEST(ReleaseSignature, AcceptsOnlyAValidSignatureUnderTheBuiltInKey) {
  testing::TempFolder dir;
  const auto file = dir.path() / "new.exe";
  // The literal is in two pieces because E is a hex digit and would otherwise be read as part of
  // \x7f.
  const std::string release = "\x7f" "ELF new launcher bytes";
  // The unnamed stream closes at the end of this statement, so the bytes are in the file before it
  // is checked.
  std::ofstream(file, std::ios::binary) << release;
  const std::string good = sign_release(release);
  // Changing one bit after decoding and encoding again keeps the length and the base64 form
  // intact, so only the signature check itself can refuse it.
  std::string flipped = base64::decode(good).value();
  flipped[10] ^= 1;
  const std::string other_key = "8LNpUhrl8XmM79IxccRZnRFhfMM42vjmX0B+L+a8OCo=";

  struct Case {
    const char* what;
    std::string signature;
    std::string key;
    bool valid;
  };
  // A signature of 64 bytes takes 88 base64 characters. The first 84 still decode, but to 63
  // bytes, so that row tests the length and not the encoding.
  const Case cases[] = {
      {"good", good, kTestReleasePublicKey, true},
      {"good with blanks and line end", "  " + good + "\r\n", kTestReleasePublicKey, true},
      {"no key in the build", good, "", false},
      {"key of the wrong length", good, "AAAA", false},
      {"key not base64", good, "not a key!", false},
      {"empty signature", "", kTestReleasePublicKey, false},
      {"signature not base64", "@@@@", kTestReleasePublicKey, false},
      {"signature too short", good.substr(0, 84), kTestReleasePublicKey, false},
      {"signature with a changed bit", base64::encode(flipped), kTestReleasePublicKey, false},
      {"signed for another file", sign_release(release + "x"), kTestReleasePublicKey, false},
      {"signed with another key", sign_release(release, other_key), kTestReleasePublicKey, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_release_signature_valid(file, c.signature, c.key), c.valid) << c.what;
  EXPECT_FALSE(is_release_signature_valid(dir.path() / "missing.exe", good, kTestReleasePublicKey));
}

}  // namespace
}  // namespace frostmarch
