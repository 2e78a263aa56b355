#pragma once

#include <string>
#include <string_view>

namespace rotu::shell {

// What the user types into the table viewer's search box, and the filter built from it. The
// search box is user input: whatever it holds, the searches and the filter it gives never stop
// the program and never make an expression that fails to compile.

// The value type of a search column ("C", "N", "D", "R"): what can be typed into the search
// box, whether F9 shows, whether Enter searches before accepting and whether F11 filters.
enum class SearchType {
  kText,       // "C": any character; filterable
  kNumber,     // "N": digits and "*"
  kDate,       // "D": digits and "/"
  kReference,  // "R": any character but W and w; F9 and Enter search; filterable
};

// The type a code names; any code but "N", "D" and "R" reads as text.
SearchType SearchTypeOf(std::string_view code);
bool Filterable(SearchType type);

// Whether `c` may be typed into the search box of a column of `type`. Besides the type's rule,
// only characters the engine's ANSI code page holds are taken (no other character can be in a
// table's text, so none could be found) and no control characters.
bool AcceptsCharacter(SearchType type, char32_t c, int ansi_codepage);

// The upper case of `c` as the search box forces it, one character for one: a character whose
// upper case the code page lacks (or that has none of one character) stays as it is.
char32_t SearchUpperCase(char32_t c, int ansi_codepage);

// Typed or pasted UTF-8 text as it enters the search box: the characters the column does not
// take are left out, the rest are upper-cased.
std::string SearchInput(SearchType type, std::string_view utf8, int ansi_codepage);

// What F11 makes of the search box.
struct SearchFilter {
  enum class Result {
    kNothing,  // the box is blank: nothing happens
    kApply,    // `expression` filters the records whose field contains the text
    kRefused,  // `message` (UTF-8) says why; nothing is filtered
  };
  Result result = Result::kNothing;
  std::string expression;  // ANSI, as the engine compiles it
  std::string message;
};

// The filter for the records whose character field `field` (`field_width` characters) contains
// `ansi_text`, the search box's text as typed (blanks kept): AT(text, FIELD)<>0. The text is
// written as a string literal no user text can end (in double quotes when it holds a single
// quote; a text holding both quote characters is refused). A text longer than the field can be
// in no record: the filter keeps none.
SearchFilter MakeSearchFilter(std::string_view field, int field_width, std::string_view ansi_text);

// The refusal for a search text too long to be written into a filter expression.
inline constexpr std::string_view kFilterTooLongMessage =
    "El texto es demasiado largo para filtrar por él.";

}  // namespace rotu::shell
