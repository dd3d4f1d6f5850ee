#pragma once
// A TCP listener on a free loopback port that accepts every connection and never sends a byte, as
// a hung server does. No real server can be made to behave like this on demand.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace frostmarch::testing {

class SilentListener {
 public:
  SilentListener();
  ~SilentListener();  // closes every connection
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  // "http://127.0.0.1:PORT"
  std::string base_url() const;
  // How many connections it has accepted so far.
  std::size_t connections() const;

 private:
  void accept_all();

  int listening_ = -1;
  int port_ = 0;
  std::atomic<bool> closing_{false};
  mutable std::mutex mutex_;
  std::vector<int> accepted_;
  std::thread thread_;
};

}  // namespace frostmarch::testing
