#pragma once
// The ZIP reader's texts: a prefix telling a damaged archive from an unsupported feature, and a detail.
#include <string>

#include "core/result.hpp"

namespace frostmarch::zip {

inline Error invalid_archive(const char* detail) {
  return make_error(std::string("invalid Zip archive: ") + detail, ErrorKind::Damaged);
}
inline Error unsupported_archive(const char* detail) {
  return make_error(std::string("unsupported Zip archive: ") + detail);
}

}  // namespace frostmarch::zip
