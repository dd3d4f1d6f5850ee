/*
 * Reads JSON text into a tree of nodes that remember their line and column, so that errors can
 * point into the text. parse_object keeps the tree behind a shared pointer and returns an Object
 * view of it, whose getters look up a key and check its type on demand. parse_value instead
 * refuses repeated keys throughout the tree and converts it to nlohmann::json at once. Parser
 * makes a single pass by recursive descent, and the first failure is handed up unchanged. Object
 * getters notice a repeated key only when they look it up or read its map.
 */
#include "core/strict_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/utf8.hpp"

namespace frostmarch::json {

// A parsed value together with where it sits in the text, so that record errors can point at it.
struct Member;

// `kind` says which of the value fields counts; the others keep their defaults. Object views hold
// plain pointers to nodes inside these vectors, so a tree must not change once views of it exist.
struct Node {
  enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
  std::string text;  // string value
  std::vector<Node> items;
  std::vector<Member> members;
  Position before;  // position of the last character read before the value
  Position after;   // position of the value's last character
};

// Holds its Node by value and so has to be defined after it. Members stay in the order of the
// text, repeated keys included.
struct Member {
  std::string key;
  Position key_end;  // position of the key's closing quote
  Node value;
};

namespace {

// Parsing, conversion and the search for repeated keys all recurse once per level, so this bounds
// their stack use too. 128 nested arrays are read; the 129th is refused.
constexpr int kMaxDepth = 128;
// Every value takes a tree node of about 150 bytes, so a few MiB of "[0,0,0,..." would take
// hundreds of MiB. No document of the launcher comes near this many values.
constexpr std::size_t kMaxValues = 100'000;

std::string at(const std::string& message, Position position) {
  return message + " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
}

// Shortest text that reads back as the same double, always with a decimal point or exponent.
std::string float_text(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  // to_chars writes 5.0 as "5", which would look like an integer in a message, so it becomes
  // "5.0". The 'n' in the set leaves "inf" and "nan" as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// How a value is named in an "invalid type" message.
std::string describe(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null: return "null";
    case Node::Kind::Bool: return std::string("boolean `") + (node.boolean ? "true" : "false") + "`";
    case Node::Kind::Unsigned: return "integer `" + std::to_string(node.unsigned_value) + "`";
    case Node::Kind::Signed: return "integer `" + std::to_string(node.signed_value) + "`";
    case Node::Kind::Float: return "floating point `" + float_text(node.float_value) + "`";
    case Node::Kind::String: return "string " + quoted(node.text);
    case Node::Kind::Array: return "sequence";
    case Node::Kind::Object: return "map";
  }
  return "value";
}

// The same value as the reader's own tree, for describe(); compound values keep no content.
Node scalar_node(const nlohmann::json& value) {
  Node node;
  switch (value.type()) {
    case nlohmann::json::value_t::boolean: node.kind = Node::Kind::Bool; node.boolean = value.get<bool>(); break;
    case nlohmann::json::value_t::number_unsigned: node.kind = Node::Kind::Unsigned; node.unsigned_value = value.get<std::uint64_t>(); break;
    case nlohmann::json::value_t::number_integer: node.kind = Node::Kind::Signed; node.signed_value = value.get<std::int64_t>(); break;
    case nlohmann::json::value_t::number_float: node.kind = Node::Kind::Float; node.float_value = value.get<double>(); break;
    case nlohmann::json::value_t::string: node.kind = Node::Kind::String; node.text = value.get<std::string>(); break;
    case nlohmann::json::value_t::array: node.kind = Node::Kind::Array; break;
    case nlohmann::json::value_t::object: node.kind = Node::Kind::Object; break;
    // Null needs nothing, as a new Node already has that kind.
    default: break;
  }
  return node;
}

// Compound values are refused before they are entered; scalars after they have been read.
Position error_position(const Node& node) {
  // On a line after a line break, `  [1]` gives column 2, just before the bracket, and `  12`
  // gives column 4, its last digit.
  return node.kind == Node::Kind::Array || node.kind == Node::Kind::Object ? node.before : node.after;
}

Error invalid_type(const Node& node, std::string_view expected) {
  return make_error(at("invalid type: " + describe(node) + ", expected " + std::string(expected), error_position(node)));
}

// A cursor over one text, meant for a single parse_document call, since the index, value count and
// position are not reset. next() is the one place that moves the cursor, which keeps index_ and
// position_ in step.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Node> parse_document() {
    Node root;
    if (auto status = parse_value(root, 0); !status) return std::move(status).take_error();
    // White space may follow the value, but nothing else: `{} x` fails as trailing characters.
    skip_white_space();
    if (index_ < text_.size()) return peek_error("trailing characters");
    return root;
  }

 private:
  std::string_view text_;
  std::size_t index_ = 0;
  std::size_t values_ = 0;
  Position position_;

  bool at_end() const { return index_ >= text_.size(); }
  // Does not check for the end, so at_end() must be false. The cast lets comparisons such as c <
  // 0x20 and c >= 0x80 work whether char is signed or not.
  unsigned char peek() const { return static_cast<unsigned char>(text_[index_]); }

  // Columns count bytes, so a two-byte character moves the column by 2. After a line break the
  // column is 0, and the first byte of the line makes it 1.
  unsigned char next() {
    unsigned char c = peek();
    ++index_;
    if (c == '\n') {
      ++position_.line;
      position_.column = 0;
    } else {
      ++position_.column;
    }
    return c;
  }

  // Points at the last character consumed. To blame the next one, either consume it first or use
  // peek_error.
  Error error(const std::string& message) const { return make_error(at(message, position_)); }
  // An error about the character not yet consumed.
  Error peek_error(const std::string& message) const {
    Position p = position_;
    if (!at_end() && peek() != '\n') ++p.column;
    // A line break is placed where next() would put it, at column 0 of the following line.
    if (!at_end() && peek() == '\n') { ++p.line; p.column = 0; }
    return make_error(at(message, p));
  }

  void skip_white_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) next();
  }

  // `depth` is the number of arrays and objects around this value. On success the cursor stands
  // right after the value, and the caller deals with what follows.
  Status parse_value(Node& node, int depth) {
    skip_white_space();
    node.before = position_;
    if (at_end()) return error("EOF while parsing a value");
    // Counts arrays and objects as well as scalars, but not keys, across the whole document. An
    // array of 99,999 numbers just fits; with one more number it is refused.
    if (++values_ > kMaxValues) return peek_error("too many values (more than " + std::to_string(kMaxValues) + ")");
    Status status;
    switch (peek()) {
      case 'n': status = parse_literal("null"); node.kind = Node::Kind::Null; break;
      case 't': status = parse_literal("true"); node.kind = Node::Kind::Bool; node.boolean = true; break;
      // The node's boolean is false from the start.
      case 'f': status = parse_literal("false"); node.kind = Node::Kind::Bool; break;
      case '"':
        next();
        node.kind = Node::Kind::String;
        status = parse_string(node.text);
        break;
      case '[':
        if (depth >= kMaxDepth) return peek_error("recursion limit exceeded");
        next();
        node.kind = Node::Kind::Array;
        status = parse_array(node, depth + 1);
        break;
      case '{':
        if (depth >= kMaxDepth) return peek_error("recursion limit exceeded");
        next();
        node.kind = Node::Kind::Object;
        status = parse_object(node, depth + 1);
        break;
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
          status = parse_number(node);
        } else {
          return peek_error("expected value");
        }
    }
    // Taken before any following white space is skipped, so it is the position of the value's own
    // last character.
    node.after = position_;
    return status;
  }

  Status parse_literal(std::string_view word) {
    // The caller has already matched the first letter, so the loop starts at the second. A wrong
    // letter is consumed before the error is made, which puts the position on it. For `nullx` this
    // succeeds, and the caller then refuses the `x`.
    next();
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (at_end()) return error("EOF while parsing a value");
      if (peek() != static_cast<unsigned char>(word[i])) {
        next();
        return error("expected ident");
      }
      next();
    }
    return {};
  }

  Status parse_number(Node& node) {
    // The grammar is walked first and the digits converted afterwards, because the conversion
    // functions do not enforce JSON's rules. The walk stops at the first character that cannot
    // continue the number and leaves it to the caller.
    std::size_t start = index_;
    bool negative = peek() == '-';
    if (negative) next();
    if (at_end()) return error("EOF while parsing a value");
    // A leading zero must stand alone: `0`, `-0` and `0.5` are read, `01` is refused.
    if (peek() == '0') {
      next();
      if (!at_end() && peek() >= '0' && peek() <= '9') return peek_error("invalid number");
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') next();
    } else {
      return peek_error("invalid number");
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      next();
      // A point needs at least one digit after it, so `1.` fails here and `1.e5` on the next line.
      if (at_end()) return error("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) return peek_error("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') next();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      next();
      if (!at_end() && (peek() == '+' || peek() == '-')) next();
      if (at_end()) return error("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) return peek_error("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') next();
    }
    std::string_view digits = text_.substr(start, index_ - start);
    // The sign decides the kind: 5 becomes Unsigned and -5 Signed, so a Signed node is never above
    // zero. 18446744073709551615 is the largest Unsigned; one more makes from_chars report an
    // overflow, and the number falls through to the conversion to double.
    if (!is_float) {
      if (negative) {
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc() && end == digits.data() + digits.size()) {
          node.kind = Node::Kind::Signed;
          node.signed_value = value;
          return {};
        }
      } else {
        std::uint64_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc() && end == digits.data() + digits.size()) {
          node.kind = Node::Kind::Unsigned;
          node.unsigned_value = value;
          return {};
        }
      }
    }
    // Integers beyond 64 bits read as floating point, as JSON readers commonly do.
    std::string copy(digits);
    // strtod needs a terminated string, which a view into the text is not; hence the copy. 1e400
    // comes back as infinity and is refused.
    double value = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(value)) return error("number out of range");
    node.kind = Node::Kind::Float;
    node.float_value = value;
    return {};
  }

  Result<unsigned> parse_hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return error("EOF while parsing a string");
      unsigned char c = next();
      unsigned digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return error("invalid escape");
      value = value * 16 + digit;
    }
    return value;
  }

  // Copies one UTF-8 sequence whose lead byte has just been read, refusing malformed ones.
  Status copy_utf8_sequence(std::string& out) {
    // The lead byte lies one before the cursor, so the sequence is measured from there. The copy
    // loop does not check for the end; it relies on a length other than 0 covering bytes that are
    // present.
    std::size_t length = utf8_sequence_length(text_.substr(index_ - 1));
    if (length == 0) return error("invalid unicode code point");
    out += text_[index_ - 1];
    for (std::size_t k = 1; k < length; ++k) out += static_cast<char>(next());
    return {};
  }

  // Called after the opening quote.
  Status parse_string(std::string& out) {
    for (;;) {
      if (at_end()) return error("EOF while parsing a string");
      unsigned char c = next();
      if (c == '"') return {};
      // Control characters must be written as escapes. A raw line break has already been consumed
      // here, so its error names column 0 of the next line.
      if (c < 0x20) return error("control character (\\u0000-\\u001F) found while parsing a string");
      if (c >= 0x80) {
        if (auto status = copy_utf8_sequence(out); !status) return status;
        continue;
      }
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_end()) return error("EOF while parsing a string");
      switch (next()) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto first = parse_hex4();
          if (!first) return std::move(first).take_error();
          unsigned code_point = *first;
          // This range is the second half of a surrogate pair and cannot come first.
          if (code_point >= 0xDC00 && code_point <= 0xDFFF) return error("lone leading surrogate in hex escape");
          if (code_point >= 0xD800 && code_point <= 0xDBFF) {
            if (at_end()) return error("EOF while parsing a string");
            if (next() != '\\') return error("unexpected end of hex escape");
            if (at_end()) return error("EOF while parsing a string");
            if (next() != 'u') return error("unexpected end of hex escape");
            auto second = parse_hex4();
            if (!second) return std::move(second).take_error();
            if (*second < 0xDC00 || *second > 0xDFFF) return error("lone leading surrogate in hex escape");
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (*second - 0xDC00);
          }
          append_utf8(out, code_point);
          break;
        }
        default: return error("invalid escape");
      }
    }
  }

  // Called after '['.
  Status parse_array(Node& node, int depth) {
    skip_white_space();
    if (at_end()) return error("EOF while parsing a list");
    // The empty array is settled before the loop, where parse_value would refuse the bracket.
    if (peek() == ']') {
      next();
      return {};
    }
    for (;;) {
      // The item is parsed in its final place. The reference from back() stays good because the
      // nested call grows only the item's own vectors, not this one.
      node.items.emplace_back();
      if (auto status = parse_value(node.items.back(), depth); !status) return status;
      skip_white_space();
      if (at_end()) return error("EOF while parsing a list");
      unsigned char c = peek();
      if (c == ']') {
        next();
        return {};
      }
      if (c != ',') return peek_error("expected `,` or `]`");
      next();
      skip_white_space();
      // Checked here so that `[1,]` is reported as a trailing comma; parse_value would only say
      // that it expected a value.
      if (!at_end() && peek() == ']') return peek_error("trailing comma");
    }
  }

  // Called after '{'.
  Status parse_object(Node& node, int depth) {
    skip_white_space();
    if (at_end()) return error("EOF while parsing an object");
    if (peek() == '}') {
      next();
      return {};
    }
    for (;;) {
      skip_white_space();
      if (at_end()) return error("EOF while parsing an object");
      // A closing brace can turn up here only after a comma, since the empty object has returned
      // above.
      if (peek() != '"') return peek_error(peek() == '}' ? "trailing comma" : "key must be a string");
      next();
      Member member;
      if (auto status = parse_string(member.key); !status) return status;
      // Taken before white space is skipped, while the position is still on the closing quote.
      member.key_end = position_;
      skip_white_space();
      if (at_end()) return error("EOF while parsing an object");
      if (peek() != ':') return peek_error("expected `:`");
      next();
      if (auto status = parse_value(member.value, depth); !status) return status;
      // Repeated keys are kept at this stage. find_member and refuse_repeated_members report them
      // with key_end of the later one.
      node.members.push_back(std::move(member));
      skip_white_space();
      if (at_end()) return error("EOF while parsing an object");
      unsigned char c = peek();
      if (c == '}') {
        next();
        return {};
      }
      if (c != ',') return peek_error("expected `,` or `}`");
      next();
    }
  }
};

// Only the value of the first occurrence is looked at; a second occurrence is an error.
Result<const Node*> find_member(const Node& object, std::string_view key) {
  // A null pointer in a successful result means that the key is absent, which is an error to the
  // required getters and no value to the optional ones. The loop goes on after a match so that it
  // can see a repeat.
  const Node* found = nullptr;
  for (const Member& member : object.members) {
    if (member.key != key) continue;
    if (found) return make_error(at("duplicate field `" + member.key + "`", member.key_end));
    found = &member.value;
  }
  return found;
}

// Compares each key with the earlier ones of the same object, then descends into its value; equal
// keys in different objects are fine. A node has items or members, not both, so at least one of
// the two loops has nothing to do.
Status refuse_repeated_members(const Node& node) {
  for (const Node& item : node.items) {
    if (auto status = refuse_repeated_members(item); !status) return status;
  }
  for (std::size_t i = 0; i < node.members.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (node.members[j].key == node.members[i].key) {
        return make_error(at("duplicate field `" + node.members[i].key + "`", node.members[i].key_end));
      }
    }
    if (auto status = refuse_repeated_members(node.members[i].value); !status) return status;
  }
  return {};
}

nlohmann::json to_nlohmann(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null: return nullptr;
    case Node::Kind::Bool: return node.boolean;
    case Node::Kind::Unsigned: return node.unsigned_value;
    case Node::Kind::Signed: return node.signed_value;
    case Node::Kind::Float: return node.float_value;
    case Node::Kind::String: return node.text;
    case Node::Kind::Array: {
      // Made explicitly, as a default json value is null and an empty array has to stay `[]`. The
      // object below is made the same way.
      nlohmann::json array = nlohmann::json::array();
      for (const Node& item : node.items) array.push_back(to_nlohmann(item));
      return array;
    }
    case Node::Kind::Object: {
      nlohmann::json object = nlohmann::json::object();
      // Assigning by key leaves the last of several equal members. parse_value refuses those
      // before it converts.
      for (const Member& member : node.members) object[member.key] = to_nlohmann(member.value);
      return object;
    }
  }
  return nullptr;
}

Error missing_field(const Node& object, std::string_view key) {
  // An absent key has no place of its own, so the error points at the closing brace of the object
  // that lacks it.
  return make_error(at("missing field `" + std::string(key) + "`", object.after));
}

}  // namespace

Result<std::vector<Object>> read_object_array(const std::shared_ptr<const Node>& root, const Node& array,
                                              std::string_view) {
  if (array.kind != Node::Kind::Array) return invalid_type(array, "a sequence");
  std::vector<Object> objects;
  // Stops at the first item that is not an object, and no partial list is returned. An empty array
  // gives an empty list.
  objects.reserve(array.items.size());
  for (const Node& item : array.items) {
    if (item.kind != Node::Kind::Object) return invalid_type(item, "an object");
    // The view gets the shared root along with the plain pointer, which is good only while the
    // tree lives.
    objects.push_back(Object(root, &item));
  }
  return objects;
}

Result<std::string> Object::required_string(std::string_view key) const {
  auto found = find_member(*node_, key);
  // A failed lookup means a repeated key, a null *found an absent one, and **found is the node
  // itself.
  if (!found) return std::move(found).take_error();
  if (!*found) return missing_field(*node_, key);
  const Node& value = **found;
  // An explicit null fails here as a wrong type; optional_string takes it as no value.
  if (value.kind != Node::Kind::String) return invalid_type(value, "a string");
  return value.text;
}

Result<std::vector<Object>> Object::required_object_array(std::string_view key) const {
  auto found = find_member(*node_, key);
  if (!found) return std::move(found).take_error();
  if (!*found) return missing_field(*node_, key);
  return read_object_array(root_, **found, key);
}

Result<std::optional<std::string>> Object::optional_string(std::string_view key) const {
  auto found = find_member(*node_, key);
  if (!found) return std::move(found).take_error();
  const Node* value = *found;
  // An absent key and an explicit null read the same.
  if (!value || value->kind == Node::Kind::Null) return std::optional<std::string>();
  if (value->kind != Node::Kind::String) return invalid_type(*value, "a string");
  return std::optional<std::string>(value->text);
}

Result<std::optional<std::uint64_t>> Object::optional_u64(std::string_view key) const {
  auto found = find_member(*node_, key);
  if (!found) return std::move(found).take_error();
  const Node* value = *found;
  if (!value || value->kind == Node::Kind::Null) return std::optional<std::uint64_t>();
  if (value->kind == Node::Kind::Unsigned) return std::optional<std::uint64_t>(value->unsigned_value);
  // A negative number has the right type but not the range, so it gets a message of its own: -1 is
  // an invalid value, while 1.5 is an invalid type. Integers above 64 bits were read as Float and
  // count as an invalid type too.
  if (value->kind == Node::Kind::Signed) {
    return make_error(at("invalid value: " + describe(*value) + ", expected u64", value->after));
  }
  return invalid_type(*value, "u64");
}

Result<std::vector<Object>> Object::optional_object_array(std::string_view key) const {
  auto found = find_member(*node_, key);
  if (!found) return std::move(found).take_error();
  const Node* value = *found;
  // Absent, null and `[]` all give an empty list, so the caller cannot tell them apart.
  if (!value || value->kind == Node::Kind::Null) return std::vector<Object>();
  return read_object_array(root_, *value, key);
}

Result<std::optional<std::map<std::string, std::string>>> Object::optional_string_map(std::string_view key) const {
  using Map = std::map<std::string, std::string>;
  auto found = find_member(*node_, key);
  if (!found) return std::move(found).take_error();
  const Node* value = *found;
  // Absent or null gives nullopt, whereas `{}` gives an empty map.
  if (!value || value->kind == Node::Kind::Null) return std::optional<Map>();
  if (value->kind != Node::Kind::Object) return invalid_type(*value, "a map");
  Map map;
  for (const Member& entry : value->members) {
    if (entry.value.kind != Node::Kind::String) return invalid_type(entry.value, "a string");
    // find_member watched only for a repeat of `key`; repeats among the map's own entries show up
    // here, when emplace finds the key taken.
    if (!map.emplace(entry.key, entry.value.text).second) {
      return make_error(at("duplicate field `" + entry.key + "`", entry.key_end));
    }
  }
  return std::optional<Map>(std::move(map));
}

nlohmann::json Object::to_json() const { return to_nlohmann(*node_); }

Result<Object> parse_object(std::string_view text) {
  auto parsed = Parser(text).parse_document();
  if (!parsed) return std::move(parsed).take_error();
  // The tree moves to its final place before any pointer into it is taken, and is const from then
  // on.
  auto root = std::make_shared<const Node>(std::move(parsed).value());
  if (root->kind != Node::Kind::Object) return invalid_type(*root, "an object");
  return Object(root, root.get());
}

Result<nlohmann::json> parse_value(std::string_view text) {
  auto parsed = Parser(text).parse_document();
  if (!parsed) return std::move(parsed).take_error();
  // Has to come before the conversion, which would merge equal keys without a word.
  if (auto status = refuse_repeated_members(*parsed); !status) return std::move(status).take_error();
  return to_nlohmann(*parsed);
}

// Gives a json value the same wording as the reader's own type errors: the unsigned number 5
// becomes "integer `5`", and an array just "sequence".
std::string describe_value(const nlohmann::json& value) { return describe(scalar_node(value)); }

}  // namespace frostmarch::json
