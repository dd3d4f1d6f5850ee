/*
 * Tests a JSON reader that reports each refusal with its line and column. Text goes in through
 * parse_object, whose members are then asked for by name and type, or through parse_value, which
 * hands back the whole value. The two treat repeated members differently: an object complains only
 * when the repeated name is asked for, a whole value while it is being parsed. Error texts are
 * compared in full, so wording and positions are both fixed.
 */
#include "core/strict_json.hpp"

#include <gtest/gtest.h>

namespace frostmarch::json {
namespace {

struct TextCase {
  const char* text;
  const char* error;
};

TEST(StrictJson, RefusesMalformedDocumentsWithPosition) {
  const TextCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   \n", "EOF while parsing a value at line 2 column 0"},
      {"{\"a\": 1", "EOF while parsing an object at line 1 column 7"},
      {"[1, 2", "EOF while parsing a list at line 1 column 5"},
      {"{\"a\": \"x", "EOF while parsing a string at line 1 column 8"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\nx", "trailing characters at line 2 column 1"},
      {"{}{}", "trailing characters at line 1 column 3"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 9"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{a: 1}", "key must be a string at line 1 column 2"},
      {"{\"a\": tru}", "expected ident at line 1 column 10"},
      {"{\"a\": x}", "expected value at line 1 column 7"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{\"a\": 01}", "invalid number at line 1 column 8"},
      {"{\"a\": \"\\q\"}", "invalid escape at line 1 column 9"},
      {"{\"a\": \"\xFF\"}", "invalid unicode code point at line 1 column 8"},
      {"{\"a\": \"\\ud800\"}", "unexpected end of hex escape at line 1 column 14"},
      {"{\"a\": \"x\ny\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{\"a\": \"\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 13"},
      {"{\"a\": 1e999}", "number out of range at line 1 column 11"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_object(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.error) << c.text;
  }
}

// Both limits are met while parsing, so oversized input is refused before the rest is read. The
// 129th bracket is the first one refused, which leaves 128 levels, and the missing closing
// brackets never come into play.
TEST(StrictJson, RefusesDeepNestingAndTooManyValues) {
  std::string deep(200, '[');
  auto parsed = parse_value(deep);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), "recursion limit exceeded at line 1 column 129");

  // An object holding an array of n zeros: n + 2 values.
  const auto wide = [](int n) {
    std::string text = "{\"a\":[0";
    for (int i = 1; i < n; ++i) text += ",0";
    return text + "]}";
  };
  // 99,998 zeros with the array and the object make exactly 100,000 values, the most that is
  // accepted.
  EXPECT_TRUE(parse_object(wide(99'998)).ok());
  // One zero more is value 100,001. The text up to the first zero has 7 bytes and each further
  // zero adds 2, so the last one stands at 7 + 2 x 99,998 = 200,003.
  auto too_many = parse_object(wide(99'999));
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.error(), "too many values (more than 100000) at line 1 column 200003");
}

// The text is well-formed JSON, so this refusal is about its type alone.
TEST(StrictJson, TopLevelMustBeAnObject) {
  auto parsed = parse_object("[\"a\", null]");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), "invalid type: sequence, expected an object at line 1 column 0");
}

TEST(StrictJson, ReadsStringsAndEscapes) {
  auto object = parse_object(" {\"a\": \"x\\u00e9\\ud83d\\ude00\\n\\\"\", \"b\": null, \"c\": \"caf\xC3\xA9\"}\r\n\t ");
  ASSERT_TRUE(object.ok()) << object.error();
  EXPECT_EQ(*object->required_string("a"), "x\xC3\xA9\xF0\x9F\x98\x80\n\"");
  EXPECT_EQ(*object->required_string("c"), "caf\xC3\xA9");
  // The star opens the result and leaves the optional: a null member and an absent one both
  // succeed without a value.
  EXPECT_EQ(*object->optional_string("b"), std::nullopt);
  EXPECT_EQ(*object->optional_string("absent"), std::nullopt);
}

// The document parses although its members have unexpected types and "d" occurs twice; each error
// arises only when the member is asked for.
TEST(StrictJson, RecordMemberErrorsNameTheMember) {
  const char* text = "{\"s\": 5, \"n\": \"x\", \"neg\": -1, \"f\": 1.5, \"b\": true,\n \"arr\": {}, \"list\": [1], \"d\": 1, \"d\": 2}";
  auto object = parse_object(text);
  ASSERT_TRUE(object.ok()) << object.error();
  struct Case {
    Status outcome;
    const char* error;
  };
  // Drops the value from results of different types so that they fit one table. A call that
  // wrongly succeeds becomes an empty Status and fails the check in the loop.
  auto status_of = [](auto result) -> Status {
    if (result) return {};
    return std::move(result).take_error();
  };
  const Case cases[] = {
      {status_of(object->required_string("s")), "invalid type: integer `5`, expected a string at line 1 column 7"},
      {status_of(object->required_string("missing")), "missing field `missing` at line 2 column 40"},
      {status_of(object->optional_u64("n")), "invalid type: string \"x\", expected u64 at line 1 column 17"},
      {status_of(object->optional_u64("neg")), "invalid value: integer `-1`, expected u64 at line 1 column 28"},
      {status_of(object->optional_u64("f")), "invalid type: floating point `1.5`, expected u64 at line 1 column 38"},
      {status_of(object->optional_string("b")), "invalid type: boolean `true`, expected a string at line 1 column 49"},
      {status_of(object->required_object_array("arr")), "invalid type: map, expected a sequence at line 2 column 8"},
      {status_of(object->optional_object_array("list")), "invalid type: integer `1`, expected an object at line 2 column 22"},
      {status_of(object->optional_u64("d")), "duplicate field `d` at line 2 column 36"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.outcome.ok()) << c.error;
    EXPECT_EQ(c.outcome.error(), c.error);
  }
}

// Documents may carry repeated members as long as nobody reads them; only the name asked for is
// checked.
TEST(StrictJson, RepeatedMembersThatAreNotAskedForAreIgnored) {
  auto object = parse_object("{\"extra\": 1, \"extra\": 2, \"key\": \"v\"}");
  ASSERT_TRUE(object.ok());
  EXPECT_EQ(*object->required_string("key"), "v");
}

TEST(StrictJson, ReadsNumbersArraysAndMaps) {
  auto object = parse_object(
      "{\"size\": 18446744073709551615, \"zero\": 0, \"items\": [{\"k\": \"a\"}, {\"k\": \"b\"}],"
      " \"map\": {\"x\": \"1\", \"y\": \"2\"}, \"nothing\": null}");
  ASSERT_TRUE(object.ok()) << object.error();
  // The first star opens the result, the second the optional. The number is 2^64 - 1, the largest
  // a u64 holds, and would lose its last digits on the way through a double.
  EXPECT_EQ(**object->optional_u64("size"), 18446744073709551615ull);
  EXPECT_EQ(**object->optional_u64("zero"), 0u);
  auto items = object->required_object_array("items");
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ(*(*items)[1].required_string("k"), "b");
  auto map = object->optional_string_map("map");
  ASSERT_TRUE(map.ok());
  EXPECT_EQ((**map).at("y"), "2");
  // Null gives no map at all, but for an array null and absent both give an empty list, so a
  // caller cannot tell them from "[]".
  EXPECT_EQ(*object->optional_string_map("nothing"), std::nullopt);
  EXPECT_TRUE(object->optional_object_array("nothing")->empty());
  EXPECT_TRUE(object->optional_object_array("absent")->empty());
}

// Reading a map takes in every key, so a repeated one is an error here even though parsing the
// document let it pass.
TEST(StrictJson, StringMapRefusesRepeatedKeysAndOtherTypes) {
  auto object = parse_object("{\"a\": {\"x\": \"1\", \"x\": \"2\"}, \"b\": {\"x\": 1}}");
  ASSERT_TRUE(object.ok());
  EXPECT_EQ(object->optional_string_map("a").error(), "duplicate field `x` at line 1 column 20");
  EXPECT_EQ(object->optional_string_map("b").error(), "invalid type: integer `1`, expected a string at line 1 column 40");
}

// No later call asks for members by name here, so repeats are refused at any depth during parsing.
// The dump lists members by name and not in their written order: "a" comes before "b".
TEST(StrictJson, ParseValueKeepsTypesAndRefusesRepeatedMembersAnywhere) {
  auto value = parse_value("[1, -2, 2.5, true, null, \"s\", {\"b\": 1, \"a\": [ ]}]");
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(value->dump(), R"([1,-2,2.5,true,null,"s",{"a":[],"b":1}])");
  EXPECT_TRUE((*value)[0].is_number_unsigned());
  EXPECT_TRUE((*value)[1].is_number_integer());

  auto repeated = parse_value("{\"a\": {\"b\": 1, \"b\": 2}}");
  ASSERT_FALSE(repeated.ok());
  EXPECT_EQ(repeated.error(), "duplicate field `b` at line 1 column 18");
}

// The conversion takes nested values and nulls along, and lists members by name like the dump
// above.
TEST(StrictJson, ObjectToJsonHasEveryMember) {
  auto object = parse_object("{\"z\": 1, \"a\": {\"n\": null}}");
  ASSERT_TRUE(object.ok());
  EXPECT_EQ(object->to_json().dump(), R"({"a":{"n":null},"z":1})");
}

}  // namespace
}  // namespace frostmarch::json
