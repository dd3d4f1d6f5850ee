// frostmarch-cdn: the operator's counterpart of every CDN document the launcher reads.
#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cdn_check.hpp"
#include "core/files.hpp"
#include "core/program_help.hpp"
#include "command_line.hpp"
#include "key_arguments.hpp"
#include "player_config.hpp"
#include "program_identity.hpp"
#include "publish.hpp"
#include "release_signing.hpp"
#include "platform/command_line.hpp"
#include "platform/process_start.hpp"

namespace {

using namespace frostmarch;
using namespace frostmarch::operator_tool;

// Shown for the command help and for a call without arguments, and handed to
// answer_help_or_version. It is plain text apart from the subcommand table, so a command, option
// or default changed there has to be changed here by hand.
constexpr std::string_view kUsage = R"(usage: frostmarch-cdn COMMAND ...

  keygen --private-key FILE --public-key FILE
      Makes an Ed25519 key pair for signing launcher releases. The private key (PKCS#8 PEM,
      readable by you only) is never printed; the public key file holds the base64 value for the
      launcher build setting FROSTMARCH_UPDATE_PUBLIC_KEY.
  sign FILE --version VERSION --private-key FILE
      Writes FILE.sig, the signed statement that FILE is launcher release VERSION: application id,
      version, size and SHA-256 of FILE, and the Ed25519 signature of those lines. The launcher
      installs a release only when its statement verifies with the built-in key and names the
      version that launcher/latest.json announces. Warns when FILE is not a launcher build of
      VERSION whose update key is the public key of the signing key.
  client ARCHIVE --out ROOT [--key client/client.json] [--file KEY]
      Places the client ZIP archive at KEY (default client/<archive name>) and writes its
      descriptor (file, sizeBytes, sha256) at --key.
  patches FOLDER --version LABEL --out ROOT [--carry-forward | --drop] [--strip-wrapper | --keep-wrapper]
          [--no-deltas]
      Publishes the files under FOLDER, laid out as in the game folder, as patch release LABEL at
      patches/LABEL/... and puts it first in version.json with their sizes and SHA-256, keeping
      earlier releases. Launchers install only the newest release: when it lacks files of the
      previous one, --carry-forward keeps them in it and --drop leaves them out; without either it
      is refused. When every file lies in one folder that is not Data, Interface or WTF (a release
      packed as patch-6/Data/...), --strip-wrapper publishes that folder's content and
      --keep-wrapper the folder itself; without either it is refused.
      A file that replaces other content at its place in the previous release also gets a delta
      (patches/LABEL/<place>.from-<digest>.zst, zstd patch-from) that rebuilds it from that
      content, listed on its entry, when the delta holds at most half the file; players holding
      the previous file fetch only the delta. --no-deltas publishes none.
  patches withdraw LABEL --out ROOT
      Takes release LABEL out of version.json and removes its objects that no other release names.
  launcher EXECUTABLE --version VERSION --out ROOT --private-key FILE [--force]
      Places the launcher at launcher/VERSION/<name>, writes its signed statement (as sign does)
      and then launcher/latest.json. The program must be a build of VERSION whose update key is
      the public key of FILE. A version that is published already, or not newer than the one
      latest.json announces, is refused and nothing is replaced; --force publishes it anyway,
      with a warning.

  news add --out ROOT --title TITLE [--date DATE] [--body HTML | --body-file FILE] [--force]
      Puts a news item first in news/news.json (DATE such as 2026-12-24, default today). The body
      is HTML: paragraphs, <b>, links and <h3 class="news-subheading">. A body with markup the
      launcher's page would strip (scripts, event attributes, styles, forms, frames, embedded
      objects) is refused, with each piece named; --force adds it anyway.
  news list --out ROOT
      Lists the published items with their numbers, and what the page would not show as written.
  news withdraw NUMBER --out ROOT
      Removes the item with that number from news/news.json.

  config make --cdn URL --realm HOST [--website URL] [--bug-report URL] [--out FILE]
      Makes the config.json players get beside the launcher (printed, or written to FILE): the
      CDN base URL (https://, plain http only on this machine), the realm address (a host name or
      IP address) and the website and bug tracker addresses. Values the launcher would not work
      with are refused, and the file is read back with the launcher's own reader.
  config check FILE
      Reads a config.json as the launcher reads it: its verdict (with line and column when the
      launcher would pass the whole file over), the values launchers would use, and the checks
      of config make. Exits 1 when launchers would not work with it.

  check URL [--public-key KEY] [--client-key client/client.json] [--full]
      Checks a live CDN at its base URL as players' launchers meet it: HTTPS and a trusted
      certificate, every document readable, the archive, patch files (and their deltas) and
      launcher program present with the sizes client/client.json, version.json and the release
      statement declare and answering ranges with 206, sensible content types and cache headers,
      and with --public-key (the launchers' update key) the launcher release's signed statement.
      --full also downloads every object and checks its SHA-256. Prints one row per finding;
      exits 1 when one fails. Run check --full before you announce a release.

Keys are given as the files keygen wrote: --private-key the PEM file, --public-key the public key
file (its base64 text, the form of FROSTMARCH_UPDATE_PUBLIC_KEY, is taken too).
ROOT is the local copy of the CDN bucket: objects go to ROOT/wow-updates/<key>, so the launcher's
cdnBaseUrl is the address of that wow-updates folder. Upload ROOT as it is (see MINIO_SETUP.md).
Documents are written whole or not at all.
)";

// One row of the command table: main finds it by name, parses the remaining arguments by its rules
// and hands the parsed line to run. A new command needs a row and its text in kUsage, while main
// stays as it is.
struct Subcommand {
  std::string_view name;
  // In the order the rows give them: the number of positional arguments, the options that take a
  // value, those of them that must be given, and the flags that stand alone.
  CommandLineRules rules;
  // Gets a line that has already passed the rules, which is why the handlers dereference required
  // options and read positional[0] without asking first. An option dereferenced like that has to
  // stay in the required list. An error makes main exit with 1 and print no summary.
  std::function<Result<Report>(const CommandLine&)> run;
};

const std::vector<Subcommand>& subcommands() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid. The order of rows counts, because main takes the first name that matches: "patches
  // withdraw" has to stand before "patches", which also matches the first word of such a call and
  // would take it over.
  static const std::vector<Subcommand> table{
      {"keygen", {0, {"private-key", "public-key"}, {"private-key", "public-key"}, {}},
       [](const CommandLine& line) -> Result<Report> {
         auto public_key = generate_release_keys(*line.option("private-key"), *line.option("public-key"));
         if (!public_key) return std::move(public_key).take_error();
         return Report("private key: " + *line.option("private-key") + "\npublic key: " +
                       *line.option("public-key") + "\nbuild the launcher with -DFROSTMARCH_UPDATE_PUBLIC_KEY=" +
                       *public_key);
       }},
      {"sign", {1, {"private-key", "version"}, {"private-key", "version"}, {}},
       [](const CommandLine& line) -> Result<Report> {
         auto signer = read_private_key_argument(*line.option("private-key"));
         if (!signer) return std::move(signer).take_error();
         // Derived from the private key instead of being asked for, so the identity check below
         // compares the program with the very key that signs it.
         auto signing_key = signer->public_key();
         if (!signing_key) return std::move(signing_key).take_error();
         auto signature = signer->sign(line.positional[0], *line.option("version"));
         if (!signature) return std::move(signature).take_error();
         Report report("signed statement: " + signature->string());
         // Signing is also how a program already on the CDN gets its statement, so a program that
         // does not fit is signed all the same, with the reason players would be stranded.
         if (auto fits = check_program_identity(line.positional[0], *line.option("version"), *signing_key); !fits)
           report.warnings.push_back(fits.error());
         return report;
       }},
      {"client", {1, {"out", "key", "file"}, {"out"}, {}},
       [](const CommandLine& line) -> Result<Report> {
         // Without --key the descriptor goes to client/client.json, the same default the check
         // command looks for, so the two have to change together. --file is passed on as an
         // optional, which leaves the archive's place to publish_client when it is absent.
         return publish_client(CdnFolder(*line.option("out")), line.positional[0],
                               line.option("key").value_or("client/client.json"), line.option("file"));
       }},
      {"patches withdraw", {1, {"out"}, {"out"}, {}},
       [](const CommandLine& line) { return withdraw_patches(CdnFolder(*line.option("out")), line.positional[0]); }},
      {"patches", {1, {"out", "version"}, {"out", "version"}, {"carry-forward", "drop", "strip-wrapper", "keep-wrapper", "no-deltas"}},
       [](const CommandLine& line) -> Result<Report> {
         // Filled by position, so the order here has to follow the fields of PatchReleaseOptions.
         // The last value is inverted: a call without --no-deltas passes true.
         PatchReleaseOptions options{line.flag("carry-forward"), line.flag("drop"), line.flag("strip-wrapper"),
                                     line.flag("keep-wrapper"), !line.flag("no-deltas")};
         return publish_patches(CdnFolder(*line.option("out")), line.positional[0], *line.option("version"), options);
       }},
      {"launcher", {1, {"out", "version", "private-key"}, {"out", "version", "private-key"}, {"force"}},
       [](const CommandLine& line) -> Result<Report> {
         // The key is read first, so an unreadable one ends the command before publish_launcher
         // touches the CDN folder.
         auto signer = read_private_key_argument(*line.option("private-key"));
         if (!signer) return std::move(signer).take_error();
         return publish_launcher(CdnFolder(*line.option("out")), line.positional[0], *line.option("version"),
                                 *signer, line.flag("force"));
       }},
      {"news add", {0, {"out", "title", "date", "body", "body-file"}, {"out", "title"}, {"force"}},
       [](const CommandLine& line) -> Result<Report> {
         // A missing --date stays an empty optional for add_news to deal with, and a missing
         // --body becomes empty text unless --body-file fills it below.
         NewsItem item{*line.option("title"), line.option("date"), line.option("body").value_or("")};
         if (const auto body_file = line.option("body-file")) {
           if (line.option("body")) return make_error("give the body with --body or --body-file, not both");
           auto body = read_whole_file(*body_file);
           if (!body) return make_error(*body_file + ": " + body.error());
           item.body = std::move(*body);
         }
         return add_news(CdnFolder(*line.option("out")), item, line.flag("force"));
       }},
      {"news list", {0, {"out"}, {"out"}, {}},
       [](const CommandLine& line) { return list_news(CdnFolder(*line.option("out"))); }},
      {"news withdraw", {1, {"out"}, {"out"}, {}},
       [](const CommandLine& line) { return withdraw_news(CdnFolder(*line.option("out")), line.positional[0]); }},
      {"config make", {0, {"cdn", "realm", "website", "bug-report", "out"}, {"cdn", "realm"}, {}},
       [](const CommandLine& line) {
         // Without --out this hands over nullopt, and make_player_config returns the JSON as the
         // summary for main to print instead of writing a file.
         const auto out = line.option("out");
         return make_player_config({*line.option("cdn"), *line.option("realm"), line.option("website"),
                                    line.option("bug-report")},
                                   out ? std::optional(utf8_path(*out)) : std::nullopt);
       }},
      {"config check", {1, {}, {}, {}},
       [](const CommandLine& line) { return check_player_config(utf8_path(line.positional[0])); }},
      {"check", {1, {"public-key", "client-key"}, {}, {"full"}},
       [](const CommandLine& line) -> Result<Report> {
         // Stays empty without --public-key. A key that is given but cannot be read ends the
         // command instead of letting the check run without it.
         std::optional<std::string> public_key;
         if (const auto given = line.option("public-key")) {
           auto key = read_public_key_argument(*given);
           if (!key) return std::move(key).take_error();
           public_key = std::move(key).value();
         }
         CdnCheckOptions options{line.positional[0], line.option("client-key").value_or("client/client.json"),
                                 public_key, line.flag("full")};
         const auto rows = check_cdn(options);
         const bool failed =
             std::any_of(rows.begin(), rows.end(), [](const CheckRow& row) { return row.verdict == Verdict::Fails; });
         Report report(format_check_table(rows) + (failed ? "FAILED: players would meet the failures above"
                                                          : "the CDN serves what launchers need"));
         // A failed check is a Report with status 1 and not an error, because main prints only the
         // error text for an error and the table would be lost.
         report.exit_status = failed ? 1 : 0;
         return report;
       }},
  };
  return table;
}

// A subcommand's name is one word or two ("news add"), matched against the first arguments.
std::size_t name_words(std::string_view name) { return 1 + static_cast<std::size_t>(std::count(name.begin(), name.end(), ' ')); }

// Joins the first count arguments with single blanks: news, add, --out with count 2 gives "news
// add". The index is not checked, so count must not exceed args.size().
std::string join_words(const std::vector<std::string>& args, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) joined += (i ? " " : "") + args[i];
  return joined;
}

}  // namespace

// The exit status tells a script what happened: 2 for a call that could not be understood, 1 for a
// command that returned an error, and otherwise the status in the command's Report, which config
// check and check set to 1 when they find failures.
int main(int argc, char** argv) {
  frostmarch::prepare_process();
  const std::vector<std::string> args = command_line_arguments(argc, argv);
  if (auto status = answer_help_or_version(argc, argv, "frostmarch-cdn", kUsage)) return *status;
  if (args.empty() || args[0] == "help") {
    std::cout << kUsage;
    // The same text answers help with status 0, but a bare call has asked for nothing and ends
    // with 2, as other unusable calls do.
    return args.empty() ? 2 : 0;
  }
  // A matching row returns from main in every branch, so later rows are not tried and the code
  // after the loop is reached only when no row matches.
  for (const auto& command : subcommands()) {
    const std::size_t words = name_words(command.name);
    // The length test has to come first: it keeps join_words from reading past the end when a
    // single argument meets a two-word name.
    if (args.size() < words || join_words(args, words) != command.name) continue;
    // The words of the name are cut off before parsing: from "patches withdraw 6 --out ROOT" the
    // parser gets "6 --out ROOT", and 6 becomes positional[0].
    auto line = parse_command_line({args.begin() + static_cast<std::ptrdiff_t>(words), args.end()}, command.rules);
    if (!line) {
      std::cerr << "frostmarch-cdn " << command.name << ": " << line.error() << "\n(see frostmarch-cdn --help)\n";
      return 2;
    }
    auto outcome = command.run(*line);
    if (!outcome) {
      std::cerr << "frostmarch-cdn " << command.name << ": " << outcome.error() << "\n";
      return 1;
    }
    // Warnings go to the error stream and the summary to standard output, so redirecting config
    // make without --out into a file gives the JSON alone, even when there is a hint about the
    // address.
    for (const auto& warning : outcome->warnings)
      std::cerr << "frostmarch-cdn " << command.name << ": warning: " << warning << "\n";
    std::cout << outcome->summary << "\n";
    return outcome->exit_status;
  }
  // args cannot be empty here, because the empty call returned above. Only the first word is
  // named, so "news remove" is reported as unknown command news.
  std::cerr << "frostmarch-cdn: unknown command " << args[0] << "\n(see frostmarch-cdn --help)\n";
  return 2;
}
