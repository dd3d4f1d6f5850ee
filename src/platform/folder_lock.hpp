#pragma once
// One writer per game folder, across processes: an operating-system lock on a file the launcher
// owns. The system drops it with the handle, so a crashed holder (even one killed outright) never
// leaves the folder locked. Taking it never waits.
#include <filesystem>
#include <cstdint>
#include <optional>

#include "core/result.hpp"

namespace frostmarch {

class FolderLock {
 public:
  // The lock on `lock_file` (created with its folders when missing), or nullopt while another
  // holder has it, in this process or another one; an error when the file cannot be opened.
  static Result<std::optional<FolderLock>> try_take(const std::filesystem::path& lock_file);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(std::intptr_t handle) : handle_(handle) {}
  void release();
  std::intptr_t handle_;  // a file descriptor, or a Windows HANDLE; -1 when released
};

}  // namespace frostmarch
