// The ZIP reader on arbitrary archive bytes: central directory, local headers and entry data of
// every method. The bytes are handed over as a file in memory, as the reader only opens paths.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/zip_archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("archive", 0);
  if (fd < 0) return 0;
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  auto archive = frostmarch::zip::Archive::open("/proc/self/fd/" + std::to_string(fd));
  if (archive) {
    std::vector<char> buffer(64 * 1024);
    for (std::size_t i = 0; i < archive.value().size(); ++i) {
      auto reader = archive.value().open_entry(i);
      if (!reader) continue;
      // A reader never hands out more than the entry declares, so this ends.
      for (auto n = reader.value().read(buffer); n && *n > 0; n = reader.value().read(buffer)) {
      }
    }
  }
  close(fd);
  return 0;
}
