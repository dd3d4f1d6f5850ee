#pragma once
// The documents the launcher reads from its CDN, written from the operator's files into the local
// CDN folder (see cdn_folder.hpp). Each operation copies the objects first and writes the document
// that points at them last, so a failure never publishes a descriptor without its objects.
// Each returns a short report of what it wrote.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cdn_folder.hpp"
#include "core/result.hpp"
#include "release_signing.hpp"

namespace frostmarch::operator_tool {

// What an operation wrote, and what the operator should know about although it went ahead.
struct Report {
  Report(std::string text) : summary(std::move(text)) {}
  std::string summary;
  std::vector<std::string> warnings;
  int exit_status = 0;  // non-zero when the summary reports a failure (a check that did not hold)
};

// Places the client archive at archive_key (default "client/<archive's name>") and writes the
// client descriptor at descriptor_key with its key, size and SHA-256.
Result<std::string> publish_client(const CdnFolder& cdn, const std::filesystem::path& archive,
                                   std::string_view descriptor_key, const std::optional<std::string>& archive_key);

// What to do when a new patch release differs from what players need.
struct PatchReleaseOptions {
  bool carry_forward = false;  // keep the previous release's files the new one lacks
  bool drop = false;           // leave them out (with a warning)
  bool strip_wrapper = false;  // publish the content of the one folder holding every file
  bool keep_wrapper = false;   // publish that folder as it is
  bool deltas = true;          // publish deltas for files changed in place (release_deltas.hpp)
};

// Publishes the files under patch_folder as release `label`: each file's place below the folder
// is its place in the game folder; its object key is "patches/<label>/<that place>", listed with
// its size and SHA-256. The new release goes first in "version.json"; earlier releases of an
// existing list are kept. Launchers install only the newest release, so a release lacking files of
// the previous one is refused unless the options say what to do, and so is one whose files all
// lie in one folder that is not a part of a game folder. A file whose place the previous release
// filled with other content gets a delta from that content when it is small enough to be worth it.
Result<Report> publish_patches(const CdnFolder& cdn, const std::filesystem::path& patch_folder, std::string_view label,
                               const PatchReleaseOptions& options);

// Takes release `label` out of "version.json" and removes its objects that no other release
// names.
Result<Report> withdraw_patches(const CdnFolder& cdn, std::string_view label);

// Places the launcher executable at "launcher/<version>/<its name>", signs the statement of its
// application id, version, size and SHA-256 beside it and then writes
// "launcher/latest.json" announcing it. The program must carry this application's id, `version`
// and the public key of the signing key (players' launchers check its next update with it). A
// version already published, or not newer than the one announced, is refused unless `force`,
// which goes ahead with a warning.
Result<Report> publish_launcher(const CdnFolder& cdn, const std::filesystem::path& executable,
                                std::string_view version, const ReleaseSigner& signer, bool force);

// A news item as the page shows it: the title and date as text, the body as HTML.
struct NewsItem {
  std::string title;
  std::optional<std::string> date;  // today (UTC) when not given
  std::string body;
};

// Puts the item first in "news/news.json". A body holding markup the page would strip is refused
// unless `force`, which adds it with a warning per stripped piece. A list that is not a JSON array
// of items is never rewritten.
Result<Report> add_news(const CdnFolder& cdn, const NewsItem& item, bool force);

// The published items, numbered as in the file, with a warning for each body or date the page
// would not show as written.
Result<Report> list_news(const CdnFolder& cdn);

// Removes the item with the number `list_news` shows.
Result<Report> withdraw_news(const CdnFolder& cdn, std::string_view number);

}  // namespace frostmarch::operator_tool
