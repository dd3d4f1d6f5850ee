#pragma once
// Strict reader for the JSON records the launcher consumes (config.json, CDN descriptors,
// manifest.json). A repeated member is refused (nlohmann's parser keeps the last one), and so is
// anything but white space after the value. Error texts name the problem, the member and the
// position; their wording is the launcher's fixed contract with what shows them (the app info's
// config_file_error, the page's "Details", the operator's tools and their tests), e.g.
// "missing field `versions` at line 1 column 2",
// "duplicate field `realmlist` at line 1 column 31",
// "invalid type: integer `5`, expected a string at line 1 column 17",
// "trailing characters at line 2 column 1", "EOF while parsing an object at line 3 column 0".
// A member given as null counts as absent for the optional readers. Memory stays bounded whatever
// the text: nesting deeper than 128 and more than 100,000 values are refused.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace frostmarch::json {

struct Position {
  std::size_t line = 1;    // 1-based
  std::size_t column = 0;  // 1-based column of the last character read; 0 before any
};

struct Node;

// A JSON object being read as a record. Members that the record does not ask for are ignored.
class Object {
 public:
  // Member is required; a missing member, or one of another type, is an error.
  Result<std::string> required_string(std::string_view key) const;
  Result<std::vector<Object>> required_object_array(std::string_view key) const;
  // Member is optional; absent or null yield nullopt (or the empty default).
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<std::optional<std::uint64_t>> optional_u64(std::string_view key) const;
  Result<std::vector<Object>> optional_object_array(std::string_view key) const;
  Result<std::optional<std::map<std::string, std::string>>> optional_string_map(std::string_view key) const;

  // The whole object as nlohmann::json (members in key order).
  nlohmann::json to_json() const;

 private:
  friend Result<Object> parse_object(std::string_view text);
  friend Result<std::vector<Object>> read_object_array(const std::shared_ptr<const Node>&, const Node&, std::string_view);
  Object(std::shared_ptr<const Node> root, const Node* node) : root_(std::move(root)), node_(node) {}

  std::shared_ptr<const Node> root_;  // keeps the parsed tree alive
  const Node* node_;
};

// Parses text that must hold exactly one JSON object (plus surrounding white space).
Result<Object> parse_object(std::string_view text);

// How a value is named where it is refused: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence" or "map".
std::string describe_value(const nlohmann::json& value);

// Parses any single JSON value strictly (used for bridge arguments and tests).
Result<nlohmann::json> parse_value(std::string_view text);

}  // namespace frostmarch::json
