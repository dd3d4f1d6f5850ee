#pragma once
// The ZIP reader's failures: a damaged archive (its bytes are wrong: fetching it again may help) or
// one that needs what this reader lacks (the archive is at fault: fetching it again will not).
#include <string>

#include "core/result.hpp"

namespace frostmarch::zip {

inline Error invalid_archive(const char* detail) {
  return make_error(std::string("invalid Zip archive: ") + detail, ErrorKind::Damaged);
}
inline Error unsupported_archive(const char* detail) {
  return make_error(std::string("unsupported Zip archive: ") + detail, ErrorKind::ServerFault);
}

}  // namespace frostmarch::zip
