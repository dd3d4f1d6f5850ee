#pragma once
// A whole file mapped into memory for reading. The system pages its bytes in as they are read and
// may drop them again under memory pressure, so a file far larger than the process's own memory
// can be read as one span (the delta compressor needs the previous content as one).
#include <filesystem>
#include <span>
#include <utility>

#include "core/result.hpp"

namespace frostmarch::operator_tool {

class MappedFile {
 public:
  static Result<MappedFile> open(const std::filesystem::path& path);
  MappedFile(MappedFile&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MappedFile& operator=(MappedFile&&) = delete;
  ~MappedFile();

  std::span<const char> bytes() const { return {data_, size_}; }

 private:
  MappedFile(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data_;
  std::size_t size_;
};

}  // namespace frostmarch::operator_tool
