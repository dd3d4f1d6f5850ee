#pragma once
// What the launcher's page would take out of a news item's body before showing it. News authors
// write paragraphs, bold text, links and headings; the page drops everything that runs script,
// controls and embedded content, style elements and attributes. An operator learns here, before
// publishing, what players would not see.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace frostmarch::operator_tool {

// Elements the page removes on top of those that run script (the page keeps its own copy of this
// list in web/src/page/news.js; a page test holds the two alike).
inline constexpr std::array<std::string_view, 9> kNewsBodyForbiddenTags{
    "form", "input", "button", "textarea", "select", "iframe", "object", "embed", "style"};

// One line per piece of markup the page would strip, in the order met, e.g.
// "<script> element", "onclick attribute of <a>", "javascript: address in href of <a>".
std::vector<std::string> markup_the_page_strips(std::string_view html);

// The same for every item of a published news list (news/news.json, as read), one line per piece:
// "item 2: the page strips the <script> element". Items are numbered from 1 in file order; a list
// that is no array, and items without a text body, give no lines.
template <class Json>
std::vector<std::string> markup_the_page_strips_from_items(const Json& list) {
  std::vector<std::string> lines;
  if (!list.is_array()) return lines;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& item = list[i];
    if (!item.is_object() || !item.contains("body") || !item["body"].is_string()) continue;
    for (const auto& what : markup_the_page_strips(item["body"].template get<std::string>()))
      lines.push_back("item " + std::to_string(i + 1) + ": the page strips the " + what);
  }
  return lines;
}

}  // namespace frostmarch::operator_tool
