#pragma once
// Files seen as memory. The system reads a mapped file's pages from the disk as they are touched
// and may let them go again, so a file far larger than what the launcher may hold in memory can be
// read or written as one block of bytes. (Windows: CreateFileMapping and MapViewOfFile; elsewhere
// mmap.)
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/result.hpp"

namespace frostmarch {

// A whole file, read-only. An empty file gives no bytes.
class MappedInput {
 public:
  static Result<MappedInput> open(const std::filesystem::path& path);
  MappedInput(MappedInput&& other) noexcept;
  MappedInput& operator=(MappedInput&& other) noexcept;
  ~MappedInput();

  std::span<const char> bytes() const { return {address_, size_}; }

 private:
  MappedInput(const char* address, std::size_t size) : address_(address), size_(size) {}
  void release();

  const char* address_ = nullptr;  // null for an empty file
  std::size_t size_ = 0;
};

// A new file of a fixed size, written through memory. Its room on the disk is taken when it is
// made, so a full drive fails there rather than while its bytes are written.
class MappedOutput {
 public:
  // Creates the file, or truncates one that exists, at `size` bytes.
  static Result<MappedOutput> create(const std::filesystem::path& path, std::uint64_t size);
  MappedOutput(MappedOutput&& other) noexcept;
  MappedOutput& operator=(MappedOutput&& other) noexcept;
  ~MappedOutput();

  std::span<char> bytes() const { return {address_, size_}; }

  // Starts writing the bytes below `end` to the disk and lets their pages go from the process's
  // memory, so that what a long write holds stays small; touched again, they are read back.
  Status write_back(std::uint64_t end);
  // Writes everything to the disk and closes the file. The destructor closes without the flush.
  Status close();

 private:
  MappedOutput(char* address, std::size_t size, std::intptr_t file) : address_(address), size_(size), file_(file) {}
  void release();

  char* address_ = nullptr;  // null for an empty file
  std::size_t size_ = 0;
  std::intptr_t file_ = -1;  // the open file: a descriptor, or a HANDLE on Windows
  std::size_t written_back_ = 0;
};

}  // namespace frostmarch
