/*
 * Turns the bounds in a selection window's edits into an xBase filter expression for the engine,
 * or into the message that refuses them. Each builder fills empty bounds with its mode's defaults
 * and records them in the result so the window can show them. It then checks their order, as
 * integers for codes and families and as ANSI bytes for text, and writes the comparison. Text
 * bounds go through TextRange, which pads and quotes them, and TellRefusal shows a refusal with
 * the severity the builder marked.
 */
#include "selection/range_filter.h"

#include "platform/codepage.h"
#include "platform/text.h"
#include "selection/scanner_file.h"
#include "shell/user_messages.h"
#include "shell/xbase_text.h"

namespace rotu::selection {
namespace {

// One row per article mode, indexed by the mode's value, so the rows must stay in the order
// kByCode, kByDescription, kByFamily, kByReference.
struct ModeRule {
  const char* lower_default;
  const char* upper_default;
  bool integers;  // compared as integers, else as ANSI bytes
  const char* message;
};

// The upper default for descriptions and names; the description row marks it with a null
// upper_default, since a ModeRule holds only literals.
const std::string kFiftyZ(50, 'Z');

// Fills the defaults of empty (after trimming) bounds.
void ApplyDefaults(RangeBounds& bounds, std::string_view lower, std::string_view upper) {
  if (platform::Trim(bounds.edit1).empty()) bounds.edit1 = lower;
  if (platform::Trim(bounds.edit2).empty()) bounds.edit2 = upper;
}

// Both bounds as integers; false with the conversion message for the first that is not one.
bool BothIntegers(const RangeBounds& bounds, RangeFilter* result, int* lower, int* upper) {
  // Checks edit1 first, so when both bounds are bad the message quotes edit1's text.
  for (const auto& [text, value] : {std::pair{&bounds.edit1, lower}, {&bounds.edit2, upper}}) {
    if (!shell::StrToInt(*text, value)) {
      result->message = shell::NotAnIntegerMessage(*text);
      result->conversion_error = true;
      return false;
    }
  }
  return true;
}

// "FIELD>=A .AND. FIELD<=B" with each bound brought to the field's width and written as a
// string literal.
bool TextRange(const std::string& field, const std::string& lower, const std::string& upper,
               size_t width, RangeFilter* result) {
  std::string a;
  std::string b;
  // Padding to the field's width makes the bound compare like the stored fixed-width field; a
  // bound holding both quote kinds cannot become a literal, and the range is refused.
  if (!shell::XbaseStringLiteral(shell::FixedWidth(lower, width), &a) ||
      !shell::XbaseStringLiteral(shell::FixedWidth(upper, width), &b)) {
    result->message = shell::kBothQuotesMessage;
    return false;
  }
  result->expression = field + ">=" + a + " .AND. " + field + "<=" + b;
  return true;
}

}  // namespace

RangeFilter ArticleRangeFilter(int mode, int stock_condition, bool bexist, RangeBounds bounds,
                               int ansi_codepage) {
  static const ModeRule kRules[] = {
      {"0", "9999999", true, "El Código Inicial no puede ser mayor que el final"},
      {"A", nullptr, false, "El Artículo Inicial no puede ser mayor que el Final"},
      {"0", "9999999", true, "La Familia Inicial no puede ser mayor que la final"},
      {"", "999999999999999", false, "La Referencia Inicial no puede ser mayor que la Final"},
  };
  RangeFilter result;
  if (mode < kByCode || mode > kByReference) {
    result.message = "Modo de selección desconocido";
    return result;
  }
  const ModeRule& rule = kRules[mode];
  ApplyDefaults(bounds, rule.lower_default, rule.upper_default ? rule.upper_default : kFiftyZ);
  // Stored before any check so the edits show the defaults even when the range is refused; an
  // unknown mode, including the list mode, returns before this.
  result.bounds = bounds;
  const std::string ansi1 = platform::FromUtf8(ansi_codepage, bounds.edit1);
  const std::string ansi2 = platform::FromUtf8(ansi_codepage, bounds.edit2);
  // Example: code bounds "5" and "3" convert to 5 and 3, and 5 > 3 gives the code message;
  // compared as text, "10" would sort before "9", which is why these modes compare integers.
  if (rule.integers) {
    int lower = 0;
    int upper = 0;
    if (!BothIntegers(bounds, &result, &lower, &upper)) return result;
    if (lower > upper) {
      result.message = rule.message;
      return result;
    }
  } else if (ansi1.compare(ansi2) > 0) {
    result.message = (mode == kByDescription && bexist)
                         ? "El Articulo Inicial no puede ser mayor que el Final"
                         : rule.message;
    return result;
  }

  // The code and family bounds are integers by now, so their text is a number the expression
  // reads as such.
  switch (mode) {
    case kByCode:
      result.expression = "CODIGO>=" + ansi1 + " .AND. CODIGO<=" + ansi2;
      break;
    case kByFamily:
      result.expression = "FAMILIA>=" + ansi1 + " .and. FAMILIA<=" + ansi2;
      break;
    case kByDescription:
      if (!TextRange("DESCRIPCIO", ansi1, ansi2, 80, &result)) return result;
      break;
    default:
      if (!TextRange("REFERENCIA", ansi1, ansi2, 13, &result)) return result;
      break;
  }
  // The family mode puts two blanks before its stock condition.
  const char* gap = mode == kByFamily ? "  " : " ";
  if (stock_condition == kPositiveStock) {
    result.expression += std::string(gap) + ".AND. EXISTENCIA > 0";
  } else if (stock_condition == kBelowMinimum) {
    result.expression += std::string(gap) + ".AND. EXISTENCIA < STOCK_M";
  }
  result.ok = true;
  return result;
}

RangeFilter PartyRangeFilter(int mode, RangeBounds bounds, std::string_view name_message,
                             int ansi_codepage) {
  RangeFilter result;
  if (mode == kPartyByCode) {
    ApplyDefaults(bounds, "0", "9999999");
    result.bounds = bounds;
    int lower = 0;
    int upper = 0;
    if (!BothIntegers(bounds, &result, &lower, &upper)) return result;
    if (lower > upper) {
      result.message = "El Código Inicial no puede ser mayor que el final";
      return result;
    }
    result.expression = "CODIGO>=" + bounds.edit1 + " .AND. CODIGO<=" + bounds.edit2;
    result.ok = true;
    return result;
  }
  // Empty name bounds become "A" and fifty 'Z's, so names that sort before "A", such as ones
  // starting with a digit, fall outside the default range.
  ApplyDefaults(bounds, "A", kFiftyZ);
  result.bounds = bounds;
  const std::string ansi1 = platform::FromUtf8(ansi_codepage, bounds.edit1);
  const std::string ansi2 = platform::FromUtf8(ansi_codepage, bounds.edit2);
  if (ansi1.compare(ansi2) > 0) {
    result.message = name_message;
    return result;
  }
  result.ok = TextRange("NOMBRE", ansi1, ansi2, 50, &result);
  return result;
}

int StockLabels(double existencia) {
  return ScannedUnits(existencia);
}

void TellRefusal(engine::Engine& engine, const RangeFilter& filter) {
  // A bound that is not an integer is shown as an error; order and quoting refusals are shown as
  // information.
  if (filter.conversion_error) {
    shell::InformError(engine, filter.message);
  } else {
    shell::Inform(engine, filter.message);
  }
}

}  // namespace rotu::selection
