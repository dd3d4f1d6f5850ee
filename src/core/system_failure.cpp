#include "core/system_failure.hpp"

#include <cerrno>

#include "core/files.hpp"

namespace frostmarch {

ErrorKind system_error_kind(std::error_code code) {
  if (code == std::errc::no_space_on_device) return ErrorKind::DiskFull;
#ifdef EDQUOT
  // Where errno has a quota error, the system's codes are errno's; it has no std::errc name.
  if ((code.category() == std::generic_category() || code.category() == std::system_category()) &&
      code.value() == EDQUOT) {
    return ErrorKind::DiskFull;
  }
#endif
  if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
      code == std::errc::read_only_file_system) {
    return ErrorKind::NoPermission;
  }
  return ErrorKind::Failed;
}

Error system_failure(std::error_code code) {
  if (code == std::errc::file_too_large) {
    // The drive's file system has a limit per file (a FAT32 drive stops at 4 GB): freeing space does
    // not help, another drive does.
    return make_error(code.message() + " for this drive's file system; put the game folder on a drive "
                                       "formatted with NTFS or ext4, which hold large files");
  }
  return make_error(code.message(), system_error_kind(code));
}

Error errno_failure(int code) { return system_failure(std::error_code(code, std::generic_category())); }

Error about_path(const std::filesystem::path& path, Error error) {
  error.message = utf8_text(path) + ": " + error.message;
  return at_place(std::move(error), utf8_text(path));
}

}  // namespace frostmarch
