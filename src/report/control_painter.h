#pragma once

// Painting one control of a layout as it prints. The renderer paints every control of a page
// through these functions, and the designer's canvas paints the controls it shows through them
// too, so that the screen never disagrees with the paper.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>

#include <cstdint>
#include <list>
#include <string>
#include <utility>

#include "report/layout.h"

class QPainter;

namespace rotu::report {

QColor ToQColor(TColor color);
// The font a text control prints with: outlines at their design widths on every device.
QFont ReportFont(const FontStyle& style);

// Pictures named by layouts and fields, loaded once while they are in use: a label sheet
// usually repeats a handful of them. Missing and unreadable files are remembered too (as null
// images). The most recently used pictures are kept up to a memory budget, so that a long run
// over photographs stays within it.
class PictureCache {
 public:
  const QImage& Get(const std::string& path);

 private:
  static constexpr qsizetype kBudget = qsizetype{64} << 20;
  std::list<std::pair<std::string, QImage>> entries_;
  qsizetype bytes_ = 0;
};

// The file a picture name stands for: names stored by the Windows stations use backslashes,
// relative names are taken in `folder`; "" for a blank name.
std::string PicturePath(std::string name, const std::string& folder);

// Paints controls onto a painter in device pixels, `scale` device pixels per design pixel.
class ControlPainter {
 public:
  ControlPainter(QPainter& painter, double scale) : painter_(painter), scale_(scale) {}

  double scale() const { return scale_; }
  // The control's rectangle in device pixels, moved by the band's offset (`x`, `y`, design
  // pixels).
  QRectF Rect(const Control& control, double x, double y) const;

  // A text control showing `text`: its background unless transparent, then the text in its
  // font, colour and alignment, wrapped when it says so.
  void Text(const Control& control, const QFont& font, const std::string& text, const QRectF& rect);
  // A shape: its pen inside the rectangle, its brush.
  void Shape(const Control& control, const QRectF& rect);
  // A picture: stretched over the rectangle, or fitted keeping its proportions (centred when
  // the control says so). A null picture paints nothing.
  void Picture(const Control& control, const QImage& image, const QRectF& rect);
  // The frame lines the control asks for.
  void Frame(const Control& control, const QRectF& rect);

 private:
  QPainter& painter_;
  double scale_;
};

// What a control shows in the designer, where there is no record: fixed text as it prints, a
// data field by its field name in brackets, an expression by its text in braces, system data by
// its text and what it stands for ("Fecha: (Fecha)").
std::string DesignText(const Control& control);

// A code a barcode control shows in the designer: its own code, or for a data-bound barcode a
// sample its symbology can draw (the field's name where letters are allowed).
std::string DesignBarcodeText(const Control& control);

// Where pictures are found when the designer paints a layout.
struct DesignPaint {
  std::string picture_folder;
  PictureCache* pictures = nullptr;
};

// Paints a control as the designer shows it, through the same painting as printing, with the
// texts above instead of data. `x`, `y`: the band's offset in design pixels.
void PaintDesignControl(QPainter& painter, const Control& control, double x, double y, double scale,
                        const DesignPaint& options);

}  // namespace rotu::report
