// Release statements as a CDN could serve them, checked against a fixed key.
#include <cstdint>
#include <string_view>

#include "selfupdate/release_statement.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace frostmarch;
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const ExpectedRelease expected{"4sows3MXZK2ySm3P0qShOni+eF6RH71qjL34g7v4abc=", "net.frostmarch.launcher", "1.0.1",
                                 "1.0.0"};
  // Without the private key no input can pass.
  if (verify_release_statement(document, expected)) __builtin_trap();
  return 0;
}
