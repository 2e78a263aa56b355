#pragma once

// The report model: what a layout file holds. Plain data; layout_file.h reads and writes it,
// renderer.h prints it.
//
// Units: control and band geometry in design pixels (96 per inch); the page, its margins and the
// label sheet in millimetres; font sizes in points; colours as 0x00BBGGRR (red in the low byte).

#include <cstdint>
#include <string>
#include <vector>

#include "barcode/picture.h"
#include "barcode/zbarcode.h"

namespace rotu::report {

using barcode::TColor;

inline constexpr double kDesignDpi = 96.0;
inline constexpr double kMmPerInch = 25.4;
inline constexpr double MmToDesign(double mm) {
  return mm * kDesignDpi / kMmPerInch;
}
inline constexpr double DesignToMm(double px) {
  return px * kMmPerInch / kDesignDpi;
}

enum class Alignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// What a system-data control shows.
enum class SysData : int {
  qrsDate = 0,
  qrsTime = 1,
  qrsDateTime = 2,
  qrsPageNumber = 3,
  qrsDetailNo = 4,  // the number of the record being printed, from 1
  qrsReportTitle = 5,
};

enum class ShapeType : int { qrsRectangle = 0, qrsCircle = 1, qrsHorLine = 2, qrsVertLine = 3 };

enum class BrushStyle : int { bsSolid = 0, bsClear = 1 };

enum class BandType : int {
  rbPageHeader = 0,
  rbTitle = 1,
  rbColumnHeader = 2,
  rbDetail = 3,
  rbSummary = 4,
  rbPageFooter = 5,
};

enum class LabelOrder : int { loAcrossThenDown = 0, loDownThenAcross = 1 };

// The control classes a layout can hold, by the class name stored in the file.
enum class ControlClass : int {
  kLabel = 0,      // "TQRLabel": fixed text
  kDBText = 1,     // "TQRDBText": a field of a table
  kExpr = 2,       // "TQRExpr": an xBase expression over the report's table
  kSysData = 3,    // "TQRSysData": date, time, page number, ...
  kShape = 4,      // "TQRShape": rectangle, ellipse, lines
  kImage = 5,      // "TQRImage": a picture file
  kDBImage = 6,    // "TQRDBImage": the picture file a field names
  kBarcode = 7,    // "TQRDesignBarcode": the barcode control with a fixed code (TBarCode)
  kDBBarcode = 8,  // "TQRDesignDBBarcode": the data-bound barcode control (TDBBarCode)
};

struct FontStyle {
  std::string name = "Arial";
  int size = 10;  // points
  TColor color = barcode::kBlack;
  bool bold = false;
  bool italic = false;
  bool underline = false;

  friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// The frame every printable control can draw around itself.
struct Frame {
  bool draw_left = false;
  bool draw_top = false;
  bool draw_right = false;
  bool draw_bottom = false;
  double width = 1;  // design pixels
  TColor color = barcode::kBlack;

  friend bool operator==(const Frame&, const Frame&) = default;
};

// The published properties of the barcode controls, with their defaults.
struct BarcodeProperties {
  bool auto_width = false;
  barcode::TBarType bar_type = barcode::btCode39;
  std::string text;
  std::string prefix;
  std::string addon;
  FontStyle font{"Arial", 8};
  TColor color = barcode::kWhite;  // the background
  TColor fg_color = barcode::kBlack;
  bool transparent = false;
  barcode::TRatio ratio = barcode::r10to25;
  int char_width = 7;
  // The designer's lock on the code: its editing dialog leaves the code (the text, or the table
  // and field of a data-bound barcode) as it is, and changes only how it looks.
  bool block_change = false;

  friend bool operator==(const BarcodeProperties&, const BarcodeProperties&) = default;
};

// One control. The fields a class does not use keep their defaults and are not stored.
struct Control {
  ControlClass cls = ControlClass::kLabel;
  std::string name;
  double left = 0;
  double top = 0;
  double width = 80;
  double height = 20;
  Frame frame;

  // Text controls.
  std::string caption;         // TQRLabel's text; TQRSysData's text printed before the value
  std::string data_set;        // component name of the table (TQRDBText, TQRDBImage, barcode)
  std::string data_field;      // field name
  std::string expression;      // TQRExpr
  std::string display_format;  // TQRDBText, TQRExpr: numbers and dates
  SysData sys_data = SysData::qrsDate;
  Alignment alignment = Alignment::taLeftJustify;
  bool word_wrap = false;
  bool transparent = true;  // text controls: no background fill
  TColor color = barcode::kWhite;
  FontStyle font;

  // TQRShape.
  ShapeType shape = ShapeType::qrsRectangle;
  TColor pen_color = barcode::kBlack;
  double pen_width = 1;  // design pixels
  BrushStyle brush_style = BrushStyle::bsClear;
  TColor brush_color = barcode::kWhite;

  // TQRImage, TQRDBImage.
  std::string file_name;
  bool stretch = false;  // fill the rectangle; otherwise fit it keeping the picture's proportions
  bool center = true;

  // TQRDesignBarcode, TQRDesignDBBarcode.
  BarcodeProperties barcode;

  friend bool operator==(const Control&, const Control&) = default;
};

// A control of class `cls` with that class's defaults (a barcode is 80 by 60 pixels).
Control NewControl(ControlClass cls);

struct Band {
  BandType type = BandType::rbDetail;
  double height = 40;  // design pixels
  std::vector<Control> controls;

  friend bool operator==(const Band&, const Band&) = default;
};

struct PageSetup {
  double width = 210;  // millimetres
  double height = 297;
  double left_margin = 10;
  double top_margin = 10;
  double right_margin = 10;
  double bottom_margin = 10;

  friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

// A label sheet: `columns` x `rows` labels from the page's top left margin corner. When
// `enabled`, every record prints the detail band once per label, in the label's cell.
struct LabelSettings {
  bool enabled = false;
  double label_width = 70;  // millimetres
  double label_height = 37;
  int columns = 3;
  int rows = 8;
  double column_gap = 0;  // millimetres between labels
  double row_gap = 0;
  LabelOrder order = LabelOrder::loAcrossThenDown;
  int first_label = 1;  // position of the first label on the first sheet, from 1
  int label_count = 1;  // labels per record

  friend bool operator==(const LabelSettings&, const LabelSettings&) = default;
};

inline constexpr int kLayoutVersion = 1;

struct Layout {
  int version = kLayoutVersion;
  std::string title;
  std::string data_set;  // component name of the table the report walks
  bool print_if_empty = false;
  PageSetup page;
  LabelSettings labels;
  std::vector<Band> bands;

  // The band of `type`, or nullptr.
  const Band* FindBand(BandType type) const;

  friend bool operator==(const Layout&, const Layout&) = default;
};

}  // namespace rotu::report
