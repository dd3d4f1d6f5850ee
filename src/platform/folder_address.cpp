#include "platform/folder_address.hpp"

#include "core/files.hpp"

namespace frostmarch {

#ifdef _WIN32
std::string folder_address(const std::filesystem::path& folder) { return utf8_text(folder.lexically_normal()); }
#else
std::string folder_address(const std::filesystem::path& folder) {
  // Every byte but the unreserved ones and the separator is escaped, so spaces, '#', '?' and
  // non-ASCII names reach the file manager as the folder's own bytes.
  constexpr char kHex[] = "0123456789ABCDEF";
  const std::filesystem::path normal = folder.lexically_normal();
  std::string address = "file://";
  for (const char c : normal.native()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      address += c;
    } else {
      address += '%';
      address += kHex[byte >> 4];
      address += kHex[byte & 0x0f];
    }
  }
  return address;
}
#endif

}  // namespace frostmarch
