#pragma once

#include <string>
#include <string_view>

namespace rotu::engine {
class Engine;
}

namespace rotu::selection {

// Article selection modes (items of the `seleccion` group of the article window).
enum ArticleMode { kByCode = 0, kByDescription = 1, kByFamily = 2, kByReference = 3, kByList = 4 };
// Customer and supplier selection modes.
enum PartyMode { kPartyByCode = 0, kPartyByName = 1 };
// The stock conditions of `Seleccion2`.
enum StockCondition { kAllStock = 0, kPositiveStock = 1, kBelowMinimum = 2 };

// The bounds of a range selection as the user left them (UTF-8 text of `edit1` and `edit2`).
struct RangeBounds {
  std::string edit1;
  std::string edit2;
};

// What the acceptance makes of the bounds: on success the filter expression (in the ANSI code
// page, as the engine compiles it); either way the edits' texts with the defaults filled in.
// On failure `message` is the UTF-8 text to show and nothing is to be filtered.
struct RangeFilter {
  bool ok = false;
  RangeBounds bounds;
  std::string expression;
  std::string message;
  // The message is the platform's conversion error (a bound that is not an integer), shown as
  // an error rather than as information.
  bool conversion_error = false;
};

// Shows a refused range's message through the engine's message service: a conversion error as
// an error, anything else as information.
void TellRefusal(engine::Engine& engine, const RangeFilter& filter);

// The article range of modes 0 to 3: empty bounds take their mode's defaults, the bounds are
// compared (as integers for codes and families, as ANSI bytes for descriptions and
// references), and the filter is built with the stock condition appended. `bexist` changes
// the description mode's message (the text without an accent). `ansi_codepage` is the
// engine's ANSI code page.
// Bounds that are text enter the filter as string literals that no user text can end: a bound
// holding a single quote is enclosed in double quotes, and one holding both is refused.
RangeFilter ArticleRangeFilter(int mode, int stock_condition, bool bexist, RangeBounds bounds,
                               int ansi_codepage);

// The customer or supplier range: mode 0 by code, 1 by name; `name_message` is the window's
// message for names in the wrong order.
RangeFilter PartyRangeFilter(int mode, RangeBounds bounds, std::string_view name_message,
                             int ansi_codepage);

// The labels for an article's stock when one label goes per unit: the stock rounded to the
// nearest whole number, a half going to the even neighbour (2.5 gives 2, 3.5 gives 4); none
// for zero or negative stock.
int StockLabels(double existencia);

}  // namespace rotu::selection
