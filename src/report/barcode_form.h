#pragma once

// What the editing dialogs of the barcode controls show and write back, as plain values: the
// symbologies and ratios their lists offer, the settings filled from a control and written back
// to it in a fixed order, the automatic width a barcode control prints with, and what a code
// cannot carry in the symbology chosen (said to the user before it prints as something else).

#include <optional>
#include <string>
#include <vector>

#include "report/layout.h"

namespace rotu::report {

// The items of the symbology list, in their order, and the symbology each selects. POSTNET and
// UPC-A are not offered: a control that has one shows no item, and keeps its symbology.
struct BarTypeItem {
  const char* caption;
  barcode::TBarType type;
};
const std::vector<BarTypeItem>& BarTypeItems();
// The item of `type`, or -1.
int BarTypeItemIndex(barcode::TBarType type);
// "1:2", "1:2.5", "1:3", by the ratio's ordinal.
const std::vector<const char*>& RatioItems();

// The settings of a barcode editing dialog. Indexes of -1 mean no item selected.
struct BarcodeForm {
  std::string text;  // the fixed barcode's code
  bool auto_width = false;
  bool transparent = false;
  FontStyle font;
  TColor color = barcode::kWhite;
  std::string char_width;  // as typed
  int type_item = -1;
  std::string addon;
  std::string prefix;
  int ratio_item = -1;
  TColor fg_color = barcode::kBlack;
  // The data-bound barcode's table (when the dialog offers a choice of tables) and field.
  std::optional<std::string> data_set;
  std::string data_field;
};

BarcodeForm FillBarcodeForm(const Control& control);

// The character width typed, or nullopt when it is not a whole number (blank, signs, letters, out
// of range). Blanks around the digits are allowed.
std::optional<int> ParseCharWidth(const std::string& text);

// Writes the settings back in the order the dialogs have always written them: the code (or the
// table, the automatic width and the field), the automatic width, transparency, the font, the
// background, the character width, the symbology and the add-on, prefix, ratio and bar colour. A
// character width that is not a whole number stops the writing there: what came before it keeps
// its new value, the rest its old one, and the result is false with the reason.
bool WriteBarcodeForm(const BarcodeForm& form, Control* control, std::string* error);

// The width a barcode control with AutoWidth prints with (its code in the designer being the one
// DesignBarcodeText gives), or nullopt when it does not size itself.
std::optional<double> BarcodeAutoWidth(const Control& control);

// What the control's code turns into: the digits the symbol carries for the EAN, UPC, Interleaved
// 2 of 5 and POSTNET symbologies (check digits included), the characters for Code 39 and Code 128.
std::string BarcodePrintedCode(const Control& control);

// What the symbology cannot carry of the code as it stands, in the words of the dialog: letters in
// an EAN-13, an add-on of the wrong length, digits beyond the symbol's length. Empty when the
// code prints as typed. A data-bound control's own text is not looked at (it comes from a field).
std::vector<std::string> BarcodeWarnings(const Control& control);

}  // namespace rotu::report
