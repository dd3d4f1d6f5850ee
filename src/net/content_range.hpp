#pragma once
// The Content-Range header of a 206 or 416 answer: "bytes FIRST-LAST/TOTAL" or "bytes */TOTAL".
#include <cstdint>
#include <optional>
#include <string_view>

namespace frostmarch {

struct ContentRange {
  std::optional<std::uint64_t> first;  // absent for "*"
  std::optional<std::uint64_t> last;   // inclusive
  std::optional<std::uint64_t> total;  // absent for "*" or an unreadable value
};

ContentRange parse_content_range(std::string_view value);

}  // namespace frostmarch
