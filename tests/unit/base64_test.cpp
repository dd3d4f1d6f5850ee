#include "core/base64.hpp"

#include <gtest/gtest.h>

namespace frostmarch {
namespace {

TEST(Base64, EncodesAndDecodesTheRfc4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(base64::encode(bytes), text);
    EXPECT_EQ(base64::decode(text), bytes) << text;
  }
}

TEST(Base64, RefusesEverythingButTheCanonicalForm) {
  const char* refused[] = {
      "Zg",        // no padding
      "Zg=",       // length not a multiple of four
      "Zh==",      // padding bits not zero
      "Zm9=",      // padding bits not zero
      "Z===",      // too much padding
      "Zg==Zg==",  // padding inside
      "Zm9v Yg==", // inner blank
      " Zm9v",     // leading blank
      "Zm9v\n",    // line end
      "Zm-v",      // URL-safe alphabet
      "Zm_v",
      "=Zm9",
  };
  for (const char* text : refused) EXPECT_EQ(base64::decode(text), std::nullopt) << text;
}

}  // namespace
}  // namespace frostmarch
