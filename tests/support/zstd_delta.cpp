/*
 * Compresses the new content into one zstd frame that refers back to the old content, so a decoder
 * needs the same old bytes to restore it. The window is sized first, as matches can reach back no
 * further than it allows.
 */
#include "support/zstd_delta.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <zstd.h>

namespace frostmarch::testing {
namespace {

// The smallest power of two that covers both files, within what zstd takes.
int window_log_for(std::size_t bytes) {
  int log = 10;
  while (log < 31 && (std::size_t{1} << log) < bytes) ++log;
  return log;
}

// zstd returns sizes and error codes through the same value, so this has to run before a result is
// used as a length.
void check(std::size_t code) {
  if (ZSTD_isError(code)) throw std::runtime_error(ZSTD_getErrorName(code));
}

}  // namespace

std::string make_zstd_delta(std::string_view before, std::string_view now) {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
  ZSTD_CCtx* cctx = context.get();
  check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1));
  check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, window_log_for(std::max(before.size(), now.size()))));
  check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1));
  check(ZSTD_CCtx_setPledgedSrcSize(cctx, now.size()));
  // The prefix is referenced, not copied, and serves the next compression only.
  check(ZSTD_CCtx_refPrefix(cctx, before.data(), before.size()));
  std::string delta(ZSTD_compressBound(now.size()), '\0');
  const std::size_t size = ZSTD_compress2(cctx, delta.data(), delta.size(), now.data(), now.size());
  check(size);
  delta.resize(size);
  return delta;
}

}  // namespace frostmarch::testing
