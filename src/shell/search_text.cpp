/*
 * Decides which typed characters a search box keeps and builds the F11 filter expression from its
 * text. SearchInput walks the UTF-8 text one code point at a time, keeping those AcceptsCharacter
 * allows and upper-casing them with SearchUpperCase. Both checks rest on InCodepage, which looks
 * each character up in the ANSI code page's table.
 */
#include "shell/search_text.h"

#include "engine/index/expression.h"
#include "platform/codepage.h"
#include "platform/text.h"
#include "shell/xbase_text.h"

namespace rotu::shell {
namespace {

// Whether the code page has a byte for `c`.
bool InCodepage(char32_t c, int codepage) {
  const auto* table = platform::UnicodeTable(codepage);
  // With no table for the code page, only ASCII is taken.
  if (table == nullptr) return c < 0x80;
  for (const char32_t entry : *table) {
    if (entry == c) return true;
  }
  return false;
}

}  // namespace

// The code is trimmed first, so " N " reads as a number.
SearchType SearchTypeOf(std::string_view code) {
  const std::string trimmed = platform::Trim(code);
  if (trimmed == "N") return SearchType::kNumber;
  if (trimmed == "D") return SearchType::kDate;
  if (trimmed == "R") return SearchType::kReference;
  return SearchType::kText;
}

bool Filterable(SearchType type) {
  return type == SearchType::kText || type == SearchType::kReference;
}

bool AcceptsCharacter(SearchType type, char32_t c, int ansi_codepage) {
  switch (type) {
    case SearchType::kNumber:
      // Number and date columns return here, so they skip the code-page and control checks below.
      return (c >= U'0' && c <= U'9') || c == U'*';
    case SearchType::kDate:
      return (c >= U'0' && c <= U'9') || c == U'/';
    case SearchType::kReference:
      // W and w are refused, and any other character falls through to the general checks.
      if (c == U'W' || c == U'w') return false;
      break;
    case SearchType::kText:
      break;
  }
  // No control characters (C0, DEL, C1) and nothing the tables' text cannot hold.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD) return false;
  return InCodepage(c, ansi_codepage);
}

char32_t SearchUpperCase(char32_t c, int ansi_codepage) {
  const char32_t upper = platform::UnicodeUpper(c);
  // For example, a lower-case letter whose capital the code page lacks stays lower case.
  return upper != c && InCodepage(upper, ansi_codepage) ? upper : c;
}

std::string SearchInput(SearchType type, std::string_view utf8, int ansi_codepage) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // NextUtf8 advances i past the decoded character.
    const char32_t c = platform::NextUtf8(utf8, &i);
    if (AcceptsCharacter(type, c, ansi_codepage)) {
      platform::AppendUtf8(out, SearchUpperCase(c, ansi_codepage));
    }
  }
  return out;
}

SearchFilter MakeSearchFilter(std::string_view field, int field_width, std::string_view ansi_text) {
  SearchFilter filter;
  // A blank box leaves the result at kNothing.
  if (platform::Trim(ansi_text).empty()) return filter;
  // Sizes are compared in bytes. An 11-byte text on a width-10 field gives ".F.", which no record
  // passes.
  if (ansi_text.size() > static_cast<size_t>(field_width)) {
    filter.result = SearchFilter::Result::kApply;
    filter.expression = ".F.";
    return filter;
  }
  std::string literal;
  if (!XbaseStringLiteral(ansi_text, &literal)) {
    filter.result = SearchFilter::Result::kRefused;
    filter.message = kBothQuotesMessage;
    return filter;
  }
  // For field NOMBRE this gives AT(<literal>,NOMBRE)<>0.
  std::string expression = "AT(" + literal + "," + std::string(field) + ")<>0";
  // The limit applies to the whole expression, so a long field name leaves less room for the text.
  if (expression.size() > engine::kMaxExpressionText) {
    filter.result = SearchFilter::Result::kRefused;
    filter.message = kFilterTooLongMessage;
    return filter;
  }
  filter.result = SearchFilter::Result::kApply;
  filter.expression = std::move(expression);
  return filter;
}

}  // namespace rotu::shell
