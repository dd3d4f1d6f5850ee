#pragma once
// Failures the operating system reports, as errors: its own description for the text, and the kind
// decided from the code (a full drive, a refused access), so that nobody reads it out of the words.
#include <filesystem>
#include <system_error>

#include "core/result.hpp"

namespace frostmarch {

// DiskFull for a drive without room (full, over quota), NoPermission for a refused access or a
// read-only drive, Failed for the rest (a file too large for the drive's file system among them:
// room does not help there).
ErrorKind system_error_kind(std::error_code code);

// The system's description of `code` ("No space left on device") with its kind; for a file too
// large for the file system, what to do about it too.
Error system_failure(std::error_code code);

// The same for an errno value.
Error errno_failure(int code);

// The failure with the file or folder it is about in front: "PATH: text", its kind kept, and PATH its
// place unless it names one already.
Error about_path(const std::filesystem::path& path, Error error);

}  // namespace frostmarch
