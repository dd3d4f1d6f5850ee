#pragma once
// File work of the tool beyond core/files.hpp: streaming copies of large objects into the CDN
// folder, documents written whole into folders that may not exist yet, and new files that must
// never replace an existing one (keys).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace frostmarch::operator_tool {

struct PublishedFile {
  std::uint64_t size_bytes = 0;
  std::string sha256;  // lower-case hex
};

// Copies source to dest in one streaming pass that also measures and hashes the bytes; dest
// appears only when complete. When dest already is source (the operator prepared the CDN folder
// in place), the file is only read.
Result<PublishedFile> publish_file(const std::filesystem::path& source, const std::filesystem::path& dest);

// Writes a document to dest whole (creating its folders), replacing any earlier version.
Status write_document(const std::filesystem::path& dest, std::string_view content);

// Creates dest with content and perms, which apply before any byte is written. An existing dest
// is an error and stays untouched.
Status create_new_file(const std::filesystem::path& dest, std::string_view content, std::filesystem::perms perms);

}  // namespace frostmarch::operator_tool
