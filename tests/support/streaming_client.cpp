/*
 * Sends the head on a blocking socket, then switches to non-blocking and uses poll to read the
 * answer and send the body in one loop. A failed connect or head returns the result with its
 * defaults.
 */
#include "support/streaming_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace frostmarch::testing {

StreamedRequest send_while_reading(int port, const std::string& head, std::uint64_t body_bytes) {
  StreamedRequest result;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return result;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) {
    ::close(fd);
    return result;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const std::vector<char> chunk(64 * 1024, 'a');
  std::string answer;
  bool sending = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // Having sent the whole body does not end the loop: it reads on until the server closes or the
  // minute is over.
  while (!result.closed && std::chrono::steady_clock::now() < deadline) {
    sending = sending && result.body_bytes_sent < body_bytes;
    // POLLOUT is asked for only while there is body left; otherwise a writable socket would wake
    // poll at once each time.
    pollfd watch{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    if (::poll(&watch, 1, 1000) <= 0) continue;
    if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        // Zero means an orderly close, and an error other than EAGAIN, such as a reset, counts as
        // closed too.
        result.closed = true;
      }
    }
    if (sending && (watch.revents & POLLOUT)) {
      // A body of 100000 bytes is offered as 65536 and then 34464 if the socket takes each piece
      // whole; a partial send just leaves more for the next round.
      const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), body_bytes - result.body_bytes_sent));
      const ssize_t n = ::send(fd, chunk.data(), size, MSG_NOSIGNAL);
      if (n > 0) {
        result.body_bytes_sent += static_cast<std::uint64_t>(n);
      } else if (errno != EAGAIN) {
        sending = false;  // reset or closed by the server; what it answered may still be read
      }
    }
  }
  ::close(fd);
  // Without a CR LF, find gives npos and the whole answer is kept.
  result.status_line = answer.substr(0, answer.find("\r\n"));
  return result;
}

}  // namespace frostmarch::testing
