#pragma once
// A client that sends a request head and then streams a body of any size from one small buffer,
// reading the server's answer while it sends: to see whether a server answers a request before it
// has read the body, and how much of the body the client got out before the server closed.
#include <cstdint>
#include <string>

namespace frostmarch::testing {

struct StreamedRequest {
  std::string status_line;           // the answer's first line, without CR LF; empty when none came
  bool closed = false;               // the server closed the connection (or reset it)
  std::uint64_t body_bytes_sent = 0;  // body bytes the client's socket accepted
};

// Sends `head` (which ends with the blank line) to 127.0.0.1:port, then up to `body_bytes` bytes of
// body, until the server closes the connection, the body is sent, or a minute has passed.
StreamedRequest send_while_reading(int port, const std::string& head, std::uint64_t body_bytes);

}  // namespace frostmarch::testing
