// Range defaults, validation messages and filter texts of the selection windows, and the label
// count per unit of stock.
#include <gtest/gtest.h>

#include "selection/range_filter.h"
#include "shell/xbase_text.h"

namespace rotu::selection {
namespace {

// The code page is passed to the filter builders. Bounds typed in UTF-8 reach the expression in
// this code page, as the "Ñ" check at the end shows.
constexpr int kAnsi = 1252;
// The default upper bound for description and name ranges.
const std::string kFiftyZ(50, 'Z');

// Pads on the right with spaces. Callers pass a width at least as long as the text.
std::string Pad(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

TEST(RangeFilterTest, ArticleModes) {
  const struct {
    int mode;
    int stock;
    bool bexist;
    std::string edit1;
    std::string edit2;
    // ok is expected exactly when message is empty, and expression is empty whenever the case is
    // refused.
    std::string expression;  // "" when refused
    std::string message;
    // Empty edits are filled with their mode's defaults before validation. So "12a" is refused
    // with edit2 already at 9999999.
    std::string after1;  // the edits after the defaults
    std::string after2;
  } cases[] = {
      {kByCode, kPositiveStock, false, "100", "250",
       "CODIGO>=100 .AND. CODIGO<=250 .AND. EXISTENCIA > 0", "", "100", "250"},
      {kByCode, kAllStock, false, "", "  ", "CODIGO>=0 .AND. CODIGO<=9999999", "", "0", "9999999"},
      {kByCode, kBelowMinimum, false, " 7", "+9",
       "CODIGO>= 7 .AND. CODIGO<=+9 .AND. EXISTENCIA < STOCK_M", "", " 7", "+9"},
      {kByCode, kAllStock, false, "300", "20", "",
       "El Código Inicial no puede ser mayor que el final", "300", "20"},
      {kByCode, kAllStock, false, "12a", "", "", "'12a' is not a valid integer value", "12a",
       "9999999"},
      {kByCode, kAllStock, false, "1", "$10", "", "'$10' is not a valid integer value", "1", "$10"},
      {kByCode, kAllStock, false, "1 .OR. .T.", "", "", "'1 .OR. .T.' is not a valid integer value",
       "1 .OR. .T.", "9999999"},
      {kByFamily, kBelowMinimum, false, "5", "5",
       "FAMILIA>=5 .and. FAMILIA<=5  .AND. EXISTENCIA < STOCK_M", "", "5", "5"},
      {kByFamily, kPositiveStock, false, "", "",
       "FAMILIA>=0 .and. FAMILIA<=9999999  .AND. "
       "EXISTENCIA > 0",
       "", "0", "9999999"},
      {kByFamily, kAllStock, false, "9", "3", "",
       "La Familia Inicial no puede ser mayor que la final", "9", "3"},
      {kByDescription, kAllStock, false, "", "",
       "DESCRIPCIO>='" + Pad("A", 80) + "' .AND. DESCRIPCIO<='" + Pad(kFiftyZ, 80) + "'", "", "A",
       kFiftyZ},
      {kByDescription, kPositiveStock, false, "C", "M",
       "DESCRIPCIO>='" + Pad("C", 80) + "' .AND. DESCRIPCIO<='" + Pad("M", 80) +
           "' .AND. EXISTENCIA > 0",
       "", "C", "M"},
      {kByDescription, kAllStock, false, "M", "C", "",
       "El Artículo Inicial no puede ser mayor que el Final", "M", "C"},
      {kByDescription, kAllStock, true, "M", "C", "",
       "El Articulo Inicial no puede ser mayor que el Final", "M", "C"},
      // Compared as bytes: lower case sorts after upper case, equal texts pass.
      {kByDescription, kAllStock, false, "b", "B", "",
       "El Artículo Inicial no puede ser mayor que el Final", "b", "B"},
      {kByDescription, kAllStock, false, "Z", "Z",
       "DESCRIPCIO>='" + Pad("Z", 80) + "' .AND. DESCRIPCIO<='" + Pad("Z", 80) + "'", "", "Z", "Z"},
      // In the ANSI code page "ÿ" (FF) sorts after "€" (80), unlike their UTF-8 bytes.
      {kByDescription, kAllStock, false, "ÿ", "€", "",
       "El Artículo Inicial no puede ser mayor que el Final", "ÿ", "€"},
      {kByReference, kAllStock, false, "84", "85",
       "REFERENCIA>='84           ' .AND. REFERENCIA<='85           '", "", "84", "85"},
      {kByReference, kBelowMinimum, false, "", "",
       "REFERENCIA>='             ' .AND. REFERENCIA<='9999999999999' .AND. EXISTENCIA < "
       "STOCK_M",
       "", "", "999999999999999"},
      {kByReference, kAllStock, false, "123456789012345", "2",
       "REFERENCIA>='1234567890123' .AND. REFERENCIA<='2            '", "", "123456789012345", "2"},
      {kByReference, kAllStock, false, "9", "10", "",
       "La Referencia Inicial no puede ser mayor que la Final", "9", "10"},
      // A quote typed in a bound cannot end the literal.
      {kByDescription, kAllStock, false, "O'Brien", "O'Brien z",
       "DESCRIPCIO>=\"" + Pad("O'Brien", 80) + "\" .AND. DESCRIPCIO<=\"" + Pad("O'Brien z", 80) +
           "\"",
       "", "O'Brien", "O'Brien z"},
      {kByReference, kPositiveStock, false, "A\"1", "B",
       "REFERENCIA>='A\"1          ' .AND. REFERENCIA<='B            ' .AND. EXISTENCIA > 0", "",
       "A\"1", "B"},
      {kByDescription, kAllStock, false, "A'\"", "B", "", std::string(shell::kBothQuotesMessage),
       "A'\"", "B"},
  };
  // Numeric bounds enter the expression as typed (" 7", "+9") once they parse as integers. That
  // parse is what refuses "$10" and "1 .OR. .T.".
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " [" + c.edit1 + "] [" + c.edit2 + "]");
    // Setting bexist only changes the refusal text, dropping the accent from "Artículo".
    // References are padded or cut to 13 characters while the edits keep what was typed:
    // "123456789012345" becomes '1234567890123', and the default fifteen nines become thirteen.
    // References compare as text, so "9" above "10" is refused.
    const RangeFilter f = ArticleRangeFilter(c.mode, c.stock, c.bexist, {c.edit1, c.edit2}, kAnsi);
    EXPECT_EQ(f.ok, c.message.empty());
    EXPECT_EQ(f.expression, c.expression);
    EXPECT_EQ(f.message, c.message);
    EXPECT_EQ(f.bounds.edit1, c.after1);
    EXPECT_EQ(f.bounds.edit2, c.after2);
  }
  // The longest expression: description with "bajo mínimos".
  EXPECT_EQ(ArticleRangeFilter(kByDescription, kBelowMinimum, false, {}, kAnsi).expression.size(),
            222u);
  // Accented bounds reach the filter in the ANSI code page.
  EXPECT_EQ(ArticleRangeFilter(kByDescription, kAllStock, false, {"Ñ", "Ñ"}, kAnsi)
                .expression.substr(13, 2),
            "\xD1 ");
}

TEST(RangeFilterTest, CustomerAndSupplierModes) {
  const std::string order = "El Cliente Inicial no puede ser mayor que el Final";
  const struct {
    int mode;
    std::string edit1;
    std::string edit2;
    std::string expression;
    std::string message;
  } cases[] = {
      {kPartyByCode, "", "", "CODIGO>=0 .AND. CODIGO<=9999999", ""},
      {kPartyByCode, "10", "2", "", "El Código Inicial no puede ser mayor que el final"},
      {kPartyByCode, "x", "2", "", "'x' is not a valid integer value"},
      {kPartyByName, "B", "C",
       "NOMBRE>='" + Pad("B", 50) + "' .AND. NOMBRE<='" + Pad("C", 50) + "'", ""},
      {kPartyByName, "", "", "NOMBRE>='" + Pad("A", 50) + "' .AND. NOMBRE<='" + kFiftyZ + "'", ""},
      {kPartyByName, "Z", "A", "", order},
      {kPartyByName, "D'Angelo", "E",
       "NOMBRE>=\"" + Pad("D'Angelo", 50) + "\" .AND. NOMBRE<='" + Pad("E", 50) + "'", ""},
      {kPartyByName, "'\"", "Z", "", std::string(shell::kBothQuotesMessage)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit1 + " / " + c.edit2);
    // The order message is passed in by the caller, and only the name mode uses it. A quote in one
    // bound switches only that literal to double quotes, leaving the other bound in single quotes.
    const RangeFilter f = PartyRangeFilter(c.mode, {c.edit1, c.edit2}, order, kAnsi);
    EXPECT_EQ(f.ok, c.message.empty());
    EXPECT_EQ(f.expression, c.expression);
    EXPECT_EQ(f.message, c.message);
  }
}

// Labels per unit of stock round halves to even: 2.5 gives 2, 3.5 gives 4 and 0.5 gives 0.
// Negative stock gives 0, and 99999.99 rounds up to 100000.
TEST(RangeFilterTest, StockLabelsRoundHalvesToEven) {
  const std::pair<double, int> cases[] = {{3.0, 3},  {2.5, 2},          {3.5, 4}, {0.4, 0},
                                          {-2.0, 0}, {0.0, 0},          {1.5, 2}, {0.5, 0},
                                          {2.51, 3}, {99999.99, 100000}};
  for (const auto& [stock, labels] : cases)
    EXPECT_EQ(StockLabels(stock), labels) << stock;
}

}  // namespace
}  // namespace rotu::selection
