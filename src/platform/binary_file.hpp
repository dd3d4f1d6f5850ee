#pragma once
// Plain binary files whose failures carry the operating system's description of the error.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <utility>

#include "core/result.hpp"

namespace frostmarch {

// The operating system's description of the last failed call ("No space left on device").
Error last_system_error();

// Asked after a file could not be created at `path`: whether the file system refuses the name
// itself (too long, or characters or a form it cannot hold) rather than the disk or permissions.
bool file_name_refused(const std::filesystem::path& path);

class InputFile {
 public:
  static Result<InputFile> open(const std::filesystem::path& path);
  InputFile(InputFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile();

  Result<std::uint64_t> size();
  Status seek(std::uint64_t offset);
  // Up to buffer.size() bytes; fewer only at the end of the file; 0 at its end.
  Result<std::size_t> read(std::span<char> buffer);

 private:
  explicit InputFile(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

class OutputFile {
 public:
  // Creates the file, or truncates it when it exists.
  static Result<OutputFile> create(const std::filesystem::path& path);
  // Opens an existing file for appending; it is not created.
  static Result<OutputFile> append_existing(const std::filesystem::path& path);
  // Opens an existing file for writing at any place; it is neither created nor truncated.
  static Result<OutputFile> update_existing(const std::filesystem::path& path);
  OutputFile(OutputFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  Status write(std::span<const char> bytes);
  // Only for a file opened with update_existing: the next write goes to `offset`.
  Status seek(std::uint64_t offset);
  // Flushes what was written to the disk (platform/durable_files.hpp says when that is needed).
  Status flush();
  // Starts writing what was written so far to the disk without waiting for it, so that a large file
  // written in steps reaches the disk while the next bytes are made and its flush() waits for little.
  // Only where the system offers it (Linux); elsewhere flush() does it all.
  void start_flush();
  Status close();

 private:
  explicit OutputFile(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

}  // namespace frostmarch
