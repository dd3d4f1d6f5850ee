/*
 * Runs is_valid_utf8 over a table of byte strings: whole sequences of one to four bytes, and the
 * ways a sequence can be malformed.
 */
#include "core/utf8.hpp"

#include <gtest/gtest.h>

namespace frostmarch {
namespace {

TEST(Utf8, AcceptsWellFormedAndRefusesMalformedSequences) {
  struct Case {
    // A view, because the row with a NUL inside needs its length of 3 given; built from the plain
    // literal it would end after "a".
    std::string_view bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},          // U+20AC
      {"\xF0\x9F\x98\x80", true},      // U+1F600
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"caf\xE9", false},              // Latin-1
      {"\xC0\xAF", false},             // overlong '/'
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate U+D800
      {"\xF4\x90\x80\x80", false},     // past U+10FFFF
      {"\xE2\x82", false},             // cut short
      {"\x80", false},                 // lone continuation
      {std::string_view("a\0b", 3), true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(std::string(c.bytes));
}

}  // namespace
}  // namespace frostmarch
