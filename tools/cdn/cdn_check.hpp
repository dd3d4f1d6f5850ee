#pragma once
// A live CDN as players' launchers will meet it: its documents, the objects they point at, the
// way the server answers ranges and the launcher release's signature, one row per finding.
#include <optional>
#include <string>
#include <vector>

namespace frostmarch::operator_tool {

struct CdnCheckOptions {
  std::string base_url;                        // the launcher's cdnBaseUrl
  std::string client_key = "client/client.json";
  std::optional<std::string> public_key;       // the launchers' update key, base64 (key_arguments.hpp reads it)
  bool full = false;                           // also download every object and check its SHA-256
};

enum class Verdict { Holds, Warning, Fails };

struct CheckRow {
  Verdict verdict;
  std::string subject;  // what was looked at: a document, an object, "TLS", ...
  std::string finding;
};

std::vector<CheckRow> check_cdn(const CdnCheckOptions& options);

// The rows as an aligned table, one per line.
std::string format_check_table(const std::vector<CheckRow>& rows);

}  // namespace frostmarch::operator_tool
