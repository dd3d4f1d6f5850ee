#pragma once
// A large object fetched over several connections at once. The object is cut into segments,
// several per connection, which the connections take in order, each bringing its segment into its
// place in the destination file over a connection kept from one segment to the next.
// Per-connection limits (distance, shaping along the way) then no longer cap the whole download,
// and the bytes on disk grow from the front, as the digest that follows them needs.
//
// The segments' progress is kept beside the file in DEST.segments, replaced atomically, so that a
// pause, a failure or a killed launcher leaves every segment to be continued where it stopped. The
// record never runs ahead of the bytes written; at worst a killed launcher fetches the last
// quarter second of each running segment again. While that record exists the file's size says
// nothing: it may hold gaps.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "net/transfer.hpp"

namespace frostmarch {

// DEST.segments
std::filesystem::path segments_record_path(const std::filesystem::path& dest);

// The bytes of a download that are on disk: the finished part of every segment while a segmented
// download is unfinished (0 when its record cannot be read), otherwise the file's size; nothing
// when there is no file.
std::optional<std::uint64_t> downloaded_bytes(const std::filesystem::path& dest);

// The download over options.connections connections when that applies: the object's size is known,
// large enough to share out (or an unfinished segmented download is on disk), and the server
// answers a Range request with 206 and that size. Nothing when it does not apply, the server's
// answer included: the caller then takes the single-connection path. A Range request that gets no
// answer of the object (no connection, an error status, a pause) ends the call with its error and
// leaves the file and its segments as they were. Otherwise the outcome, as download_resumable gives it.
std::optional<Result<std::uint64_t>> download_segmented(const std::string& url, const std::filesystem::path& dest,
                                                        const DownloadOptions& options);

}  // namespace frostmarch
