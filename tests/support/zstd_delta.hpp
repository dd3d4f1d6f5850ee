#pragma once
// Deltas as the operator tool publishes them: one zstd frame in patch-from mode, the previous
// content as the reference, long-distance matching on, the window the smallest power of two that
// covers both files, the new size pledged, a content checksum.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <zstd.h>

namespace frostmarch::testing {

// The delta that makes `now` from `before`.
inline std::string make_zstd_delta(std::string_view before, std::string_view now) {
  const auto check = [](std::size_t code) {
    if (ZSTD_isError(code)) throw std::runtime_error(ZSTD_getErrorName(code));
  };
  int window_log = 10;
  while (window_log < 31 && (std::size_t{1} << window_log) < std::max(before.size(), now.size())) ++window_log;
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
  check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_enableLongDistanceMatching, 1));
  check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_windowLog, window_log));
  check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1));
  check(ZSTD_CCtx_setPledgedSrcSize(context.get(), now.size()));
  check(ZSTD_CCtx_refPrefix(context.get(), before.data(), before.size()));
  std::string delta(ZSTD_compressBound(now.size()), '\0');
  const std::size_t size = ZSTD_compress2(context.get(), delta.data(), delta.size(), now.data(), now.size());
  check(size);
  delta.resize(size);
  return delta;
}

}  // namespace frostmarch::testing
