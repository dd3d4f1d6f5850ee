/*
 * Scans the HTML of a news item once from left to right and lists the markup the launcher's page
 * would remove. markup_the_page_strips looks for each '<', skips comments, end tags and stray
 * signs, and holds the name of a start tag against two lists. A StartTag then walks the attributes
 * from just after the name, and the search goes on where it stopped. The text is only read, so the
 * result is a list of findings and not a repaired body.
 */
#include "news_body_check.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace frostmarch::operator_tool {

namespace {

// Elements the page's sanitiser never keeps because they run script or reach outside the page.
constexpr std::array<std::string_view, 8> kScriptElements{"script", "noscript", "frame", "frameset",
                                                          "applet", "link",     "meta",  "base"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// "javascript:", "vbscript:" and the like, as a browser reads an address: spaces and control
// characters anywhere in it do not count.
bool is_script_address(std::string_view value) {
  std::string compact;
  for (char c : value)
    if (static_cast<unsigned char>(c) > 0x20) compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto colon = compact.find(':');
  if (colon == std::string::npos) return false;
  const std::string_view scheme = std::string_view(compact).substr(0, colon);
  // More than 6 characters means that something stands before "script", so the bare word is no
  // match. The character test lets ordinary text such as "see/typescript: notes" pass, because of
  // its slash.
  return scheme.size() > 6 && scheme.ends_with("script") &&
         std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Reads the markup of one start tag; `at` is just past its name and ends just past its '>'.
class StartTag {
 public:
  StartTag(std::string_view html, std::size_t at) : html_(html), at_(at) {}

  // The next attribute's lower-case name and its value; false at the tag's end.
  bool next_attribute(std::string& name, std::string& value) {
    while (at_ < html_.size() && (is_space(html_[at_]) || html_[at_] == '/')) ++at_;
    if (at_ >= html_.size() || html_[at_] == '>') {
      if (at_ < html_.size()) ++at_;
      return false;
    }
    // The current character is no blank, '/' or '>', so a call that returns true moves on by at
    // least one character and the caller's loop comes to an end.
    const std::size_t name_start = at_;
    while (at_ < html_.size() && !is_space(html_[at_]) && html_[at_] != '=' && html_[at_] != '>' && html_[at_] != '/')
      ++at_;
    name = lower(html_.substr(name_start, at_ - name_start));
    value.clear();
    while (at_ < html_.size() && is_space(html_[at_])) ++at_;
    if (at_ < html_.size() && html_[at_] == '=') {
      ++at_;
      while (at_ < html_.size() && is_space(html_[at_])) ++at_;
      // Inside quotes a '>' belongs to the value, so title="a > b" does not end the tag.
      if (at_ < html_.size() && (html_[at_] == '"' || html_[at_] == '\'')) {
        const char quote = html_[at_++];
        // Without a closing quote find gives npos, and the limit makes the value run to the end of
        // the text.
        const std::size_t end = std::min(html_.find(quote, at_), html_.size());
        value = html_.substr(at_, end - at_);
        at_ = std::min(end + 1, html_.size());
      } else {
        const std::size_t value_start = at_;
        while (at_ < html_.size() && !is_space(html_[at_]) && html_[at_] != '>') ++at_;
        value = html_.substr(value_start, at_ - value_start);
      }
    }
    return true;
  }

  std::size_t end() const { return at_; }

 private:
  std::string_view html_;
  std::size_t at_;
};

}  // namespace

std::vector<std::string> markup_the_page_strips(std::string_view html) {
  std::vector<std::string> stripped;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    if (html.substr(at, 4) == "<!--") {
      const auto end = html.find("-->", at + 4);
      at = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    std::size_t name_end = at + 1;
    while (name_end < html.size() && (std::isalnum(static_cast<unsigned char>(html[name_end])) ||
                                      html[name_end] == '-' || html[name_end] == ':'))
      ++name_end;
    // A tag name starts with a letter: "</p>" gives an empty name and "I <3 you" gives the name 3,
    // and both are passed over.
    if (name_end == at + 1 || !std::isalpha(static_cast<unsigned char>(html[at + 1]))) {
      ++at;  // an end tag, a declaration or a plain '<' in the text
      continue;
    }
    const std::string tag = lower(html.substr(at + 1, name_end - at - 1));
    if (listed(kScriptElements, tag) || listed(kNewsBodyForbiddenTags, tag))
      stripped.push_back("<" + tag + "> element");
    StartTag attributes(html, name_end);
    std::string name, value;
    while (attributes.next_attribute(name, value)) {
      if (name == "style" || name.starts_with("on"))
        stripped.push_back(name + " attribute of <" + tag + ">");
      else if (is_script_address(value))
        stripped.push_back("script address in " + name + " of <" + tag + ">");
    }
    // Going on from the tag's end keeps a '<' inside a quoted value from being read as a tag of
    // its own.
    at = attributes.end();
  }
  return stripped;
}

}  // namespace frostmarch::operator_tool
