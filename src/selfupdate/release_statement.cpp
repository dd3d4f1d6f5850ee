/*
 * Writes, parses and verifies the text statement that describes a launcher release. Reading and
 * verifying share parse_statement, which takes the lines in their fixed order and remembers which
 * bytes the signature covers. Verification then checks the signature over those received bytes,
 * and after that the application id, the announced version and that the release is newer than the
 * running one. The writing functions must keep the same line order and spacing as the parser, or
 * what they produce is refused. Error texts are fragments that begin with "it" or "its", or name
 * this launcher, to fit into a longer message.
 */
#include "selfupdate/release_statement.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/base64.hpp"
#include "core/ed25519.hpp"
#include "selfupdate/release_check.hpp"

namespace frostmarch {
namespace {

constexpr std::string_view kFormatLine = "frostmarch-release 1\n";

// Blanks and control characters are refused, so a line ending in "\r\n" is malformed: the carriage
// return would belong to the value. Bytes above ASCII fail whether char is signed or not.
bool is_value_character(char c) { return c > ' ' && c < 0x7f; }

bool is_lower_hex_digest(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Decimal without leading zeros that fits 64 bits.
std::optional<std::uint64_t> canonical_size(std::string_view text) {
  // Each size has one accepted spelling, the one std::to_string writes: "0" passes, "007" does
  // not.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An overflow such as 18446744073709551616 sets error; trailing text such as "12x" leaves end
  // short of the text's end.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Takes the line "name value\n" from the front of rest; the value is one or more visible ASCII
// characters.
Result<std::string_view> take_line(std::string_view& rest, std::string_view name) {
  const std::string_view unreadable = "its release statement is not readable";
  // With name "size" and rest "size 4181232\nsha256 ...", five characters are dropped, the value
  // is "4181232" and rest then begins at "sha256". The blank is checked separately so that a
  // longer name with the same beginning does not match.
  if (!rest.starts_with(name) || rest.substr(name.size(), 1) != " ")
    return make_error(std::string(unreadable) + " (expected the line \"" + std::string(name) + "\")");
  rest.remove_prefix(name.size() + 1);
  const std::size_t end = rest.find('\n');
  const std::string_view value = rest.substr(0, end);
  if (end == std::string_view::npos || value.empty() || !std::all_of(value.begin(), value.end(), is_value_character))
    return make_error(std::string(unreadable) + " (the line \"" + std::string(name) + "\" is malformed)");
  rest.remove_prefix(end + 1);
  return value;
}

// A lone base64 signature of the program: what releases carried before statements were signed.
bool is_bare_signature(std::string_view document) {
  // The answer only selects which error parse_statement gives; a bare signature is refused either
  // way.
  while (!document.empty() && (document.back() == '\n' || document.back() == '\r' || document.back() == ' '))
    document.remove_suffix(1);
  while (!document.empty() && (document.front() == '\n' || document.front() == '\r' || document.front() == ' '))
    document.remove_prefix(1);
  const auto signature = base64::decode(document);
  return signature && signature->size() == kEd25519SignatureBytes;
}

// The body is a view into the document given to parse_statement, so that text must outlive it; the
// statement and the signature hold their own copies.
struct ParsedStatement {
  ReleaseStatement statement;
  std::string_view body;
  std::string signature;
};

Result<ParsedStatement> parse_statement(std::string_view document) {
  if (!document.starts_with(kFormatLine)) {
    if (is_bare_signature(document))
      return make_error("it carries only an old-style signature, without a signed statement of its version");
    return make_error("its release statement is not readable (it does not begin with \"frostmarch-release 1\")");
  }
  std::string_view rest = document.substr(kFormatLine.size());
  ParsedStatement parsed;
  auto app = take_line(rest, "app");
  if (!app) return std::move(app).take_error();
  auto version = take_line(rest, "version");
  if (!version) return std::move(version).take_error();
  auto size = take_line(rest, "size");
  if (!size) return std::move(size).take_error();
  auto digest = take_line(rest, "sha256");
  if (!digest) return std::move(digest).take_error();
  // Taken before the signature line is read: what has left rest by now is the format line and the
  // four fields with their line feeds, exactly the signed bytes.
  parsed.body = document.substr(0, document.size() - rest.size());
  auto signature = take_line(rest, "signature");
  if (!signature) return std::move(signature).take_error();
  // Text after the signature line is not covered by the signature, so its presence makes the whole
  // document unreadable.
  if (!rest.empty()) return make_error("its release statement is not readable (text after the signature)");

  const auto size_bytes = canonical_size(*size);
  const auto signature_bytes = base64::decode(*signature);
  if (!size_bytes) return make_error("its release statement is not readable (the size is not a number)");
  if (!is_lower_hex_digest(*digest))
    return make_error("its release statement is not readable (the sha256 is not 64 lower-case hex digits)");
  if (!signature_bytes || signature_bytes->size() != kEd25519SignatureBytes)
    return make_error("its release statement is not readable (the signature is not base64 of 64 bytes)");
  parsed.statement = {std::string(*app), std::string(*version), *size_bytes, std::string(*digest)};
  parsed.signature = std::move(signature_bytes).value();
  return parsed;
}

}  // namespace

// Values are written as given, so they must be visible ASCII without blanks for take_line to read
// them back.
std::string release_statement_body(const ReleaseStatement& statement) {
  return std::string(kFormatLine) + "app " + statement.app_id + "\nversion " + statement.version + "\nsize " +
         std::to_string(statement.size_bytes) + "\nsha256 " + statement.sha256 + "\n";
}

std::string signed_release_statement(const ReleaseStatement& statement, std::string_view signature) {
  return release_statement_body(statement) + "signature " + base64::encode(signature) + "\n";
}

Result<ReleaseStatement> read_release_statement(std::string_view document) {
  auto parsed = parse_statement(document);
  if (!parsed) return std::move(parsed).take_error();
  return std::move(parsed->statement);
}

Result<ReleaseStatement> verify_release_statement(std::string_view document, const ExpectedRelease& expected) {
  const auto key = base64::decode(expected.public_key);
  if (!key || key->size() != kEd25519PublicKeyBytes)
    return make_error("this launcher was built without a release key to check it with");
  auto parsed = parse_statement(document);
  if (!parsed) return std::move(parsed).take_error();
  // Checked over the bytes as received, not over a body rebuilt from the fields, and before the
  // fields are compared with what is expected.
  if (!ed25519_verify(*key, parsed->signature, parsed->body))
    return make_error("its statement is not signed with this launcher's release key");
  ReleaseStatement& statement = parsed->statement;
  if (statement.app_id != expected.app_id)
    return make_error("its statement is for another application (" + statement.app_id + ")");
  // Compared as plain text: an announced "v1.0.1" does not match a signed "1.0.1", though
  // is_newer_version treats the two as equal.
  if (statement.version != expected.announced_version)
    return make_error("its statement names version " + statement.version + ", not the announced " +
                      std::string(expected.announced_version));
  // Refuses the running version as well as older ones, even when properly signed and announced.
  if (!is_newer_version(statement.version, expected.running_version))
    return make_error("its version " + statement.version + " is not newer than this launcher's " +
                      std::string(expected.running_version));
  return std::move(statement);
}

}  // namespace frostmarch
