#pragma once

// The printable barcode controls of report layouts. `TBarCode` prints a code typed into the
// layout, `TDBBarCode` the value of a field for every printed record. Each owns one encoder
// (TZBarCode) and prints its picture stretched over the control's rectangle, so that the module
// width on paper is the control's width divided by the symbol's width in modules.

#include <string>

#include "barcode/zbarcode.h"
#include "report/data_source.h"
#include "report/format.h"
#include "report/layout.h"

class QPainter;

namespace rotu::report {

class TBarCode {
 public:
  // A new control: 80 by 60 pixels, CharWidth 7, the encoder's defaults.
  TBarCode();
  virtual ~TBarCode() = default;
  TBarCode(const TBarCode&) = delete;
  TBarCode& operator=(const TBarCode&) = delete;

  // Geometry in design pixels.
  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  void SetBounds(double left, double top, double width, double height);

  // The published properties. The forwarded ones are set on the encoder only when they differ
  // from its value (it renders again then); the font always is.
  bool AutoWidth() const { return auto_width_; }
  void SetAutoWidth(bool value) { auto_width_ = value; }
  barcode::TBarType BarType() const { return encoder_.BarType(); }
  void SetBarType(barcode::TBarType value) { encoder_.SetBarType(value); }
  const std::string& Text() const { return encoder_.Text(); }
  void SetText(const std::string& value) { encoder_.SetText(value); }
  const std::string& Prefix() const { return encoder_.Prefix(); }
  void SetPrefix(const std::string& value) { encoder_.SetPrefix(value); }
  const std::string& AddOn() const { return encoder_.AddOn(); }
  void SetAddOn(const std::string& value) { encoder_.SetAddOn(value); }
  const barcode::Font& Font() const { return encoder_.Font(); }
  void SetFont(const barcode::Font& value) { encoder_.SetFont(value); }
  TColor Color() const { return encoder_.bgColor(); }
  void SetColor(TColor value) { encoder_.SetbgColor(value); }
  TColor fgColor() const { return encoder_.fgColor(); }
  void SetfgColor(TColor value) { encoder_.SetfgColor(value); }
  bool Transparent() const { return encoder_.Transparent(); }
  void SetTransparent(bool value) { encoder_.SetTransparent(value); }
  barcode::TRatio Ratio() const { return encoder_.Ratio(); }
  void SetRatio(barcode::TRatio value) { encoder_.SetRatio(value); }
  int CharWidth() const { return char_width_; }
  void SetCharWidth(int value) { char_width_ = value; }

  // Takes the geometry and the published properties of a layout control.
  void Assign(const Control& control);

  // The number of character widths the automatic width gives the symbology (the control's
  // width becomes that many times CharWidth).
  int AutoWidthChars() const;
  // With AutoWidth on, sets the control's width to AutoWidthChars() x CharWidth.
  void ApplyAutoWidth();

  // The print hook: prints the encoder's picture over the control's rectangle moved by the band
  // offset (`x`, `y`, design pixels), on a painter in device pixels of `scale` per design pixel.
  // A control without width or height prints nothing.
  virtual void Print(QPainter& painter, double x, double y, double scale);

  const barcode::TZBarCode& encoder() const { return encoder_; }

 private:
  barcode::TZBarCode encoder_;
  bool auto_width_ = false;
  int char_width_ = 7;
  double left_ = 0;
  double top_ = 0;
  double width_ = 80;
  double height_ = 60;
};

class TDBBarCode : public TBarCode {
 public:
  const std::string& DataSet() const { return data_set_; }
  void SetDataSet(const std::string& component) { data_set_ = component; }
  const std::string& DataField() const { return data_field_; }
  void SetDataField(const std::string& name) { data_field_ = name; }

  void Assign(const Control& control);

  // Before a run: resolves DataField in DataSet (none when DataSet is empty or has no such
  // field). False with a reason when DataSet names a table that cannot be had. Numbers and
  // dates become text with `settings`, as fields show them without a display format.
  bool Prepare(TableRegistry& tables, const FormatSettings& settings, std::string* error);
  // With a resolved field, the code is the field's current value as text; without, the last
  // Text.
  void Print(QPainter& painter, double x, double y, double scale) override;
  // After a run: forgets the field.
  void Unprepare();

  bool HasField() const { return source_ != nullptr && field_ >= 0; }

 private:
  std::string data_set_;
  std::string data_field_;
  ReportDataSource* source_ = nullptr;
  int field_ = -1;
  FormatSettings settings_;
};

}  // namespace rotu::report
