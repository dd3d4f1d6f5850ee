#include "net/content_range.hpp"

namespace frostmarch {
namespace {

// A decimal number made of the whole text; nullopt for anything else or an overflow.
std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    // Tested before the digit is added, so value * 10 + 9 cannot wrap around.
    if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

ContentRange parse_content_range(std::string_view value) {
  ContentRange range;
  const auto slash = value.rfind('/');
  if (slash == std::string_view::npos) return range;
  range.total = decimal(value.substr(slash + 1));
  std::string_view span = value.substr(0, slash);
  if (!span.starts_with("bytes ")) return range;
  span.remove_prefix(6);
  const auto dash = span.find('-');
  if (dash == std::string_view::npos) return range;
  range.first = decimal(span.substr(0, dash));
  range.last = decimal(span.substr(dash + 1));
  // The two ends count only as a pair: "bytes 9-5/20" loses both but keeps the total 20.
  if (!range.first || !range.last || *range.last < *range.first) range.first = range.last = std::nullopt;
  return range;
}

}  // namespace frostmarch
