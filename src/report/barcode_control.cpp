/*
 * Turns a layout control into a configured barcode encoder and paints its picture. Assign copies
 * the geometry and the properties. Print first applies the automatic width, then derives the
 * encoder's height from the control's proportions and stretches the picture over the scaled
 * rectangle. The data-bound variant resolves its field in Prepare, takes its text from the current
 * record in Print, and forgets the field in Unprepare.
 */
#include "report/barcode_control.h"

#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

#include "barcode/qt/painter.h"

namespace rotu::report {
namespace {

barcode::Font ToBarcodeFont(const FontStyle& font) {
  barcode::Font out;
  out.name = font.name;
  out.size = font.size;
  out.color = font.color;
  out.bold = font.bold;
  out.italic = font.italic;
  return out;
}

}  // namespace

TBarCode::TBarCode() = default;

void TBarCode::SetBounds(double left, double top, double width, double height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void TBarCode::Assign(const Control& control) {
  SetBounds(control.left, control.top, control.width, control.height);
  const BarcodeProperties& p = control.barcode;
  SetAutoWidth(p.auto_width);
  SetBarType(p.bar_type);
  SetText(p.text);
  SetPrefix(p.prefix);
  SetAddOn(p.addon);
  SetFont(ToBarcodeFont(p.font));
  SetColor(p.color);
  SetfgColor(p.fg_color);
  SetTransparent(p.transparent);
  SetRatio(p.ratio);
  SetCharWidth(p.char_width);
}

// Examples: Code 39 with prefix "A" and text "BC" gives 3 + 2 = 5. ITF with four digits gives
// (4+1)/2+1 = 3, and with a check digit (4+2)/2+1 = 4. EAN-13 gives 14, then 17 with a 1- or
// 2-character add-on and 20 with a longer one.
int TBarCode::AutoWidthChars() const {
  const int code_length = static_cast<int>(Prefix().size() + Text().size());
  switch (BarType()) {
    case barcode::btCode39:
      return code_length + 2;
    case barcode::btCode39wCheck:
      return code_length + 3;
    case barcode::btEAN13:
    case barcode::btUPCA: {
      const size_t addon = AddOn().size();
      if (addon == 0) return 14;
      return addon <= 2 ? 17 : 20;
    }
    case barcode::btEAN8:
      return 10;
    case barcode::btCode128: {
      // Code 128 divides the encoder's picture width by 11 atoms; an atom of 0 gives 0 instead of
      // a division by zero.
      const int unit = encoder_.Atom() * 11;
      return unit > 0 ? encoder_.Width() / unit : 0;
    }
    case barcode::btITF:
      return (code_length + 1) / 2 + 1;
    case barcode::btITFwCheck:
      return (code_length + 2) / 2 + 1;
    case barcode::btPostnet:
      return static_cast<int>(Text().size());
  }
  return 0;
}

void TBarCode::ApplyAutoWidth() {
  if (auto_width_) width_ = static_cast<double>(AutoWidthChars()) * char_width_;
}

void TBarCode::Print(QPainter& painter, double x, double y, double scale) {
  // The encoder's width is read before ApplyAutoWidth changes width_; a width that is not positive
  // prints nothing.
  const int remembered = encoder_.Width();
  ApplyAutoWidth();
  if (!(width_ > 0) || !(height_ > 0) || remembered <= 0) return;
  // The picture takes the control's proportions: its height follows from the width it had
  // (integer arithmetic, as the control's own sizes are whole pixels).
  const double height = std::floor(remembered * height_ / width_);
  // Example: an encoder width of 200 on an 80 x 60 control gives a height of floor(200 x 60 / 80)
  // = 150, kept between 1 and kMaxHeight.
  encoder_.SetHeight(static_cast<int>(std::clamp(height, 1.0, double{barcode::kMaxHeight})));
  const QRectF target((left_ + x) * scale, (top_ + y) * scale, width_ * scale, height_ * scale);
  barcode::PaintPicture(painter, encoder_.picture(), target);
}

void TDBBarCode::Assign(const Control& control) {
  TBarCode::Assign(control);
  SetDataSet(control.data_set);
  SetDataField(control.data_field);
}

bool TDBBarCode::Prepare(TableRegistry& tables, const FormatSettings& settings,
                         std::string* error) {
  source_ = nullptr;
  field_ = -1;
  settings_ = settings;
  if (data_set_.empty()) return true;
  // A missing table fails with Find's reason. A missing field only leaves field_ as FieldIndex
  // returns it, and HasField is false when that value is negative.
  source_ = tables.Find(data_set_, error);
  if (source_ == nullptr) return false;
  field_ = source_->FieldIndex(data_field_);
  return true;
}

void TDBBarCode::Print(QPainter& painter, double x, double y, double scale) {
  // At the end of the data, the text of the previous record stays.
  if (HasField() && !source_->Eof()) {
    SetText(DisplayText(source_->Value(field_), "", settings_));
  }
  TBarCode::Print(painter, x, y, scale);
}

void TDBBarCode::Unprepare() {
  source_ = nullptr;
  field_ = -1;
}

}  // namespace rotu::report
