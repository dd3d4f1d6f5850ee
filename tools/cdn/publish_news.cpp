/*
 * Adds, lists and withdraws news items kept in one JSON array. Each operation loads the whole list
 * through load_news_list, which refuses a list of the wrong shape; add_news and withdraw_news then
 * change it in memory and write it back whole. An item has no id of its own: its number is its
 * position counted from 1, so an add or a withdrawal can shift the numbers that an earlier
 * list_news printed.
 */
#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>

#include "core/files.hpp"
#include "core/utf8.hpp"
#include "news_body_check.hpp"
#include "object_files.hpp"
#include "publish.hpp"

namespace frostmarch::operator_tool {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

constexpr std::string_view kNewsListKey = "news/news.json";
// Launchers read the first of these that exists; both come before the list.
constexpr std::string_view kNewsTextKeys[] = {"news/latest.md", "news/news.md"};

std::string today_utc() {
  const auto day = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day date{day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// A calendar date, optionally with a time of day, as the page's date reader understands it
// everywhere: 2026-12-24, 2026-12-24T18:00, 2026-12-24T18:00:00Z, 2026-12-24T18:00:00+01:00.
bool is_news_date(const std::string& text) {
  // Groups 1 to 3 are year, month and day. A zone is accepted only after a time, and a fraction
  // only after seconds, so 2026-12-24+01:00 is refused. Being static, the pattern is compiled
  // once, on the first call.
  static const std::regex form(R"((\d{4})-(\d{2})-(\d{2})(T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})?)?)");
  std::smatch parts;
  if (!std::regex_match(text, parts, form)) return false;
  // The match guarantees short runs of digits, so stoi cannot throw. ok() then rejects days the
  // calendar lacks: 2026-02-29 fails, 2028-02-29 passes.
  const std::chrono::year_month_day date{std::chrono::year(std::stoi(parts[1])),
                                         std::chrono::month(static_cast<unsigned>(std::stoi(parts[2]))),
                                         std::chrono::day(static_cast<unsigned>(std::stoi(parts[3])))};
  return date.ok();
}

// Lets a hand-written list be shown whatever its members hold: a missing or null member gives an
// empty text, and a value that is not a string gives its JSON text, so the number 2026 reads
// "2026".
std::string member_text(const ordered_json& item, const char* name) {
  const auto found = item.find(name);
  if (found == item.end() || found->is_null()) return "";
  return found->is_string() ? found->get<std::string>() : found->dump();
}

// The published list; a missing one is empty. A list players' launchers would not show as news
// items is never rewritten.
Result<ordered_json> load_news_list(const fs::path& file) {
  if (!metadata_readable(file)) return ordered_json::array();
  auto text = read_whole_file(file);
  if (!text) return make_error(file.string() + ": " + text.error());
  // The last argument turns exceptions off: broken JSON comes back as a discarded value, which the
  // next line tests for.
  ordered_json list = ordered_json::parse(*text, nullptr, false);
  if (list.is_discarded() || !list.is_array())
    return make_error(file.string() + ": not a JSON array of news items, so launchers show it as one raw text; "
                      "fix or remove it first");
  for (const auto& item : list)
    if (!item.is_object())
      return make_error(file.string() + ": holds an entry that is not a news item (an object with title, date "
                        "and body); fix or remove it first");
  return list;
}

void warn_about_shadowing_texts(const CdnFolder& cdn, Report& report) {
  for (const auto key : kNewsTextKeys)
    if (metadata_readable(cdn.object_path(key)))
      report.warnings.push_back(std::string(key) + " exists: launchers show it instead of " + std::string(kNewsListKey) +
                                "; remove it to show these items");
}

// One warning line per piece of markup the page would take out of an item's body.
std::vector<std::string> stripped_markup_lines(const std::string& body) {
  std::vector<std::string> lines;
  for (const auto& what : markup_the_page_strips(body)) lines.push_back("the page strips the " + what);
  return lines;
}

Status write_news_list(const CdnFolder& cdn, const ordered_json& list) {
  return write_document(cdn.object_path(kNewsListKey), list.dump(2) + "\n");
}

}  // namespace

Result<Report> add_news(const CdnFolder& cdn, const NewsItem& item, bool force) {
  if (item.title.find_first_not_of(" \t\r\n") == std::string::npos) return make_error("the title is blank");
  const std::string date = item.date.value_or(today_utc());
  if (!is_news_date(date))
    return make_error("the date \"" + date + "\" is not a date such as 2026-12-24 or 2026-12-24T18:00:00Z");
  // dump() in write_news_list throws on strings that are not UTF-8, so such text has to be turned
  // away here.
  if (!is_valid_utf8(item.title) || !is_valid_utf8(item.body)) return make_error("the title or body is not UTF-8 text");

  const auto stripped = stripped_markup_lines(item.body);
  // Without force the call ends here, before the list is read; with it the same lines become the
  // report's warnings.
  if (!stripped.empty() && !force) {
    std::string lines;
    for (const auto& line : stripped) lines += "\n  " + line;
    return make_error("players would not see all of the body:" + lines +
                      "\nrewrite it with paragraphs, <b>, links and <h3 class=\"news-subheading\">, or add it "
                      "anyway with --force");
  }

  const fs::path list_file = cdn.object_path(kNewsListKey);
  auto list = load_news_list(list_file);
  if (!list) return std::move(list).take_error();
  // Each inner pair starts with a string, so nlohmann builds an object from the braces, not an
  // array of arrays.
  list->insert(list->begin(), ordered_json{{"title", item.title}, {"date", date}, {"body", item.body}});
  if (auto written = write_news_list(cdn, *list); !written) return std::move(written).take_error();

  Report report(std::string(kNewsListKey) + ": added \"" + item.title + "\" (" + date + "), first of " +
                std::to_string(list->size()));
  // Assigned before the next call, which appends; the other way round its warnings would be
  // overwritten.
  report.warnings = stripped;
  warn_about_shadowing_texts(cdn, report);
  return report;
}

Result<Report> list_news(const CdnFolder& cdn) {
  auto list = load_news_list(cdn.object_path(kNewsListKey));
  if (!list) return std::move(list).take_error();
  std::string text;
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto& item = (*list)[i];
    const std::string date = member_text(item, "date");
    text += std::to_string(i + 1) + "  " + (date.empty() ? "(no date)" : date) + "  " + member_text(item, "title") + "\n";
    // A missing date is listed as "(no date)" and gets no warning; a date that is present but in
    // another form does.
    if (!date.empty() && !is_news_date(date))
      warnings.push_back("item " + std::to_string(i + 1) + ": the date \"" + date + "\" may not be read as a date");
  }
  for (auto& line : markup_the_page_strips_from_items(*list)) warnings.push_back(std::move(line));
  Report report(text + std::string(kNewsListKey) + ": " + std::to_string(list->size()) +
                " item(s); players see them newest first by date");
  report.warnings = std::move(warnings);
  warn_about_shadowing_texts(cdn, report);
  return report;
}

Result<Report> withdraw_news(const CdnFolder& cdn, std::string_view number_text) {
  const fs::path list_file = cdn.object_path(kNewsListKey);
  auto list = load_news_list(list_file);
  if (!list) return std::move(list).take_error();
  std::size_t number = 0;
  // from_chars skips no spaces and stops at the first character that is not a digit, so the end
  // test refuses "2x". Empty text, a minus sign and a number too large for size_t set the error.
  // With three items, 1 to 3 pass; 0 and 4 do not.
  const auto [end, parse_error] = std::from_chars(number_text.data(), number_text.data() + number_text.size(), number);
  if (parse_error != std::errc() || end != number_text.data() + number_text.size() || number == 0 ||
      number > list->size())
    return make_error("\"" + std::string(number_text) + "\" is not an item number of " + std::string(kNewsListKey) +
                      " (see frostmarch-cdn news list)");
  // Copied before erase(), since the report still names the title afterwards.
  const std::string title = member_text((*list)[number - 1], "title");
  // Number 1 is offset 0; the cast is there because iterator offsets are signed.
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(number - 1));
  if (auto written = write_news_list(cdn, *list); !written) return std::move(written).take_error();
  return Report(std::string(kNewsListKey) + ": withdrew item " + std::to_string(number) + " \"" + title + "\", " +
                std::to_string(list->size()) + " left");
}

}  // namespace frostmarch::operator_tool
