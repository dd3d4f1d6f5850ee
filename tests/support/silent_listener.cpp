/*
 * Listens on loopback and lets one thread accept connections and keep their sockets open without
 * reading or writing. The mutex guards the list of sockets, which connections() counts from the
 * test's thread.
 */
#include "support/silent_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace frostmarch::testing {

SilentListener::SilentListener() {
  listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address's port is left at 0, so the system picks a free one and getsockname reads it back.
  socklen_t length = sizeof address;
  if (listening_ < 0 || ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listening_, 16) != 0 || ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { accept_all(); });
}

SilentListener::~SilentListener() {
  closing_ = true;
  thread_.join();
  ::close(listening_);
  // No lock is needed, as the accepting thread has been joined.
  for (int socket : accepted_) ::close(socket);
}

void SilentListener::accept_all() {
  while (!closing_) {
    pollfd waiting{listening_, POLLIN, 0};
    // The 20 ms limit lets the loop notice closing_ when nobody connects; a blocking accept would
    // hold up the destructor's join.
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int socket = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    std::lock_guard lock(mutex_);
    accepted_.push_back(socket);
  }
}

std::string SilentListener::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::size_t SilentListener::connections() const {
  std::lock_guard lock(mutex_);
  return accepted_.size();
}

}  // namespace frostmarch::testing
