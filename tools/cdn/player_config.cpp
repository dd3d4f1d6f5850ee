/*
 * Makes the config.json for players and checks an existing one by the same rules. Both entry
 * points pass a ConfigFile to check_values, which gathers the failures and warnings of all the
 * values it judges before anything is decided. make_player_config turns failures into an error,
 * and otherwise reads its own JSON back through parse_config_file before handing it out.
 * check_player_config lists failures below the values and sets the exit status to 1, so the
 * operator sees everything at once.
 */
#include "player_config.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "config/launcher_config.hpp"
#include "core/files.hpp"
#include "core/strict_json.hpp"
#include "core/utf8.hpp"
#include "net/transport_rule.hpp"
#include "object_files.hpp"

namespace frostmarch::operator_tool {

namespace {

constexpr std::string_view kBasePath = "/wow-updates";

std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
  return result;
}

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, without brackets and port
  // Keeps a query or fragment too, so "/wow-updates?x=1" does not count as ending in /wow-updates.
  std::string path;
};

std::optional<UrlParts> split_url(std::string_view url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  UrlParts parts{lower(url.substr(0, colon)), "", ""};
  std::string_view rest = url.substr(colon + 3);
  // With nothing after the host the search gives npos, and the limit makes the whole rest the host
  // part.
  const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view host = rest.substr(0, authority_end);
  parts.path = std::string(rest.substr(authority_end));
  if (host.find('@') != std::string_view::npos) return std::nullopt;  // no user names in a launcher's address
  // An IPv6 address has colons of its own, so it is taken up to its bracket: [::1]:8080 gives ::1,
  // where a cut at the first colon would leave only the bracket.
  if (host.starts_with("[")) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = host.substr(1, close - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return std::nullopt;
  parts.host = lower(host);
  return parts;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A problem with one value, or nullopt.
using Finding = std::optional<std::string>;

Finding check_cdn_base_url(std::string_view url) {
  // Tested first, so the messages below can quote the address without sending control characters
  // to the operator's terminal.
  if (!is_valid_utf8(url) || has_control_character(url) || url.find(' ') != std::string_view::npos)
    return "the CDN address holds blanks, control characters or bytes that are not UTF-8";
  const auto parts = split_url(url);
  if (!parts || (parts->scheme != "https" && parts->scheme != "http"))
    return "the CDN address \"" + std::string(url) + "\" is not an address such as https://cdn.example.net/wow-updates";
  // The launcher's own rule, so that a file made here is one every launcher accepts.
  if (judge_transport(url, false) != TransportVerdict::Allowed)
    return "the CDN address \"" + std::string(url) +
           "\" is not HTTPS: launchers fetch only over HTTPS (plain HTTP only from this machine, 127.0.0.1)";
  return std::nullopt;
}

// Not a fault: a CDN may be laid out otherwise, but frostmarch-cdn publishes below wow-updates/.
Finding cdn_base_path_hint(std::string_view url) {
  const auto parts = split_url(url);
  std::string path = parts ? parts->path : "";
  while (path.ends_with("/")) path.pop_back();
  // Trailing slashes are gone by now, so /wow-updates/ and /files/wow-updates both pass. An
  // address that could not be split has an empty path and gets the hint as well.
  if (path.ends_with(kBasePath)) return std::nullopt;
  return "the CDN address does not end in /wow-updates, the folder frostmarch-cdn publishes into "
         "(ROOT/wow-updates/...); make sure the objects are served under it";
}

Finding check_realmlist(std::string_view realm) {
  if (realm.empty()) return "the realm address is empty";
  if (!is_valid_utf8(realm) || has_control_character(realm) ||
      realm.find_first_of("\"' ") != std::string_view::npos)
    return "the realm address \"" + std::string(realm) +
           "\" holds quotes, blanks or control characters, which the game's realm list cannot hold; give a host "
           "name or IP address such as logon.example.net or 203.0.113.7";
  return std::nullopt;
}

// Plain http passes here for any host, unlike for the CDN address, which also has to satisfy
// judge_transport. The name only goes into the message.
Finding check_web_address(std::string_view name, std::string_view url) {
  const auto parts = split_url(url);
  if (!is_valid_utf8(url) || has_control_character(url) || !parts ||
      (parts->scheme != "https" && parts->scheme != "http"))
    return "the " + std::string(name) + " \"" + std::string(url) + "\" is not a web address such as https://example.net/";
  return std::nullopt;
}

// The findings of every value the file gives.
struct ValueFindings {
  // One entry is enough to stop config make and to make config check exit with 1.
  std::vector<std::string> failures;
  // Passed on to the report without changing its exit status.
  std::vector<std::string> warnings;
};

ValueFindings check_values(const ConfigFile& file) {
  ValueFindings findings;
  auto fail = [&](Finding finding) {
    if (finding) findings.failures.push_back(std::move(*finding));
  };
  // A value the file leaves out is not judged. The CDN address can bring a failure and a hint at
  // once, as the two checks run independently.
  if (file.cdnBaseUrl) {
    fail(check_cdn_base_url(*file.cdnBaseUrl));
    if (auto hint = cdn_base_path_hint(*file.cdnBaseUrl)) findings.warnings.push_back(std::move(*hint));
  }
  if (file.realmlist) fail(check_realmlist(*file.realmlist));
  if (file.websiteUrl) fail(check_web_address("website address", *file.websiteUrl));
  if (file.bugReportUrl) fail(check_web_address("bug tracker address", *file.bugReportUrl));
  return findings;
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : std::string(separator)) + line;
  return text;
}

// Keys the launcher passes over without a word (a misspelt "cdnBaseURL" leaves the built-in CDN).
std::vector<std::string> unknown_keys(std::string_view text) {
  std::vector<std::string> keys;
  auto object = json::parse_value(text);
  if (!object || !object->is_object()) return keys;
  for (const auto& [key, value] : object->items())
    if (!is_config_file_key(key)) keys.push_back(key);
  return keys;
}

std::string value_line(std::string_view key, const std::optional<std::string>& value) {
  std::string line = "  " + std::string(key) + ":";
  // Pads to a common column: the longest key shown, clientTestManifestKey, takes 24 characters
  // with its indent and colon and leaves two blanks. resize also cuts, so a longer key would need
  // a larger number.
  line.resize(26, ' ');
  return line + (value ? *value : "not set: the launcher's built-in value");
}

}  // namespace

Result<Report> make_player_config(const PlayerConfigValues& values, const std::optional<std::filesystem::path>& out) {
  ConfigFile file;
  file.cdnBaseUrl = values.cdn_base_url;
  file.realmlist = values.realmlist;
  file.websiteUrl = values.website_url;
  file.bugReportUrl = values.bug_report_url;
  ValueFindings findings = check_values(file);
  if (!findings.failures.empty())
    return make_error(joined(findings.failures, "; ") + ". Nothing was written.");

  // ordered_json keeps the keys in the order they are put in. An address that was not given is
  // left out instead of being written as null.
  nlohmann::ordered_json document{{"cdnBaseUrl", values.cdn_base_url}, {"realmlist", values.realmlist}};
  if (values.website_url) document["websiteUrl"] = *values.website_url;
  if (values.bug_report_url) document["bugReportUrl"] = *values.bug_report_url;
  const std::string text = document.dump(2) + "\n";
  // The launcher's own reader has the last word on what is shipped.
  auto read_back = parse_config_file(text);
  // A parse error or a changed CDN address or realm ends here, before the text is printed or
  // written.
  if (!read_back || read_back->cdnBaseUrl != file.cdnBaseUrl || read_back->realmlist != file.realmlist)
    return make_error("the launcher would not read the made file as given" +
                      (read_back ? std::string() : ": " + read_back.error()));

  if (!out) {
    // main adds a line break after the summary, so the one at the end of the text is taken off
    // here.
    Report printed(text.substr(0, text.size() - 1));
    printed.warnings = std::move(findings.warnings);
    return printed;
  }
  if (auto written = write_document(*out, text); !written) return std::move(written).take_error();
  Report report(out->string() + ": written; put it beside the launcher program (wow-frostmarch-launcher.exe) in "
                "the game folder you ship");
  report.warnings = std::move(findings.warnings);
  return report;
}

Result<Report> check_player_config(const std::filesystem::path& path) {
  auto text = read_whole_file(path);
  if (!text) return make_error(path.string() + ": " + text.error());
  auto file = parse_config_file(*text);
  // A file that cannot be parsed has no values to show, so it ends as an error and not as a
  // report.
  if (!file)
    return make_error(path.string() + ": " + file.error() +
                      ": launchers pass over the whole file and use their built-in CDN and realm");

  ValueFindings findings = check_values(*file);
  for (const auto& key : unknown_keys(*text))
    findings.warnings.push_back("the key \"" + key + "\" is not one the launcher reads (keys are case-sensitive: "
                                "cdnBaseUrl, realmlist, websiteUrl, bugReportUrl, clientManifestKey, "
                                "clientTestManifestKey, downloadConnections)");
  std::vector<std::string> lines{path.string() + ": launchers read it and use:",
                                 value_line("cdnBaseUrl", file->cdnBaseUrl),
                                 value_line("realmlist", file->realmlist),
                                 value_line("websiteUrl", file->websiteUrl),
                                 value_line("bugReportUrl", file->bugReportUrl),
                                 value_line("clientManifestKey", file->clientManifestKey),
                                 value_line("clientTestManifestKey", file->clientTestManifestKey)};
  // Failures join the report's text, so they appear below the values they concern, while warnings
  // travel separately to the error stream.
  for (const auto& failure : findings.failures) lines.push_back("FAIL: " + failure);
  Report report(joined(lines, "\n"));
  report.warnings = std::move(findings.warnings);
  report.exit_status = findings.failures.empty() ? 0 : 1;
  return report;
}

}  // namespace frostmarch::operator_tool
