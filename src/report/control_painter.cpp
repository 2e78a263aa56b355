/*
 * Paints one layout control onto a QPainter in device pixels, and supplies the texts and sample
 * codes the designer shows where there is no record. PaintDesignControl builds a ControlPainter
 * for the scale, takes the control's device rectangle from Rect, hands it to Text, Shape, Picture
 * or the barcode's own printing by control class, and then draws the frame over the content.
 * Pictures come through a PictureCache, a list kept in most-recently-used order and trimmed from
 * its far end while over its byte budget. ToQColor and ReportFont turn the layout's colours and
 * font styles into Qt ones.
 */
#include "report/control_painter.h"

#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>

#include "platform/paths.h"
#include "report/barcode_control.h"

namespace rotu::report {
namespace {

// Passing the byte count converts the whole string, including any NUL bytes inside it.
QString ToQString(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// taLeftJustify breaks out to the shared return, so it and any value the switch does not list come
// out left-aligned.
int AlignmentFlags(Alignment alignment) {
  switch (alignment) {
    case Alignment::taRightJustify:
      return Qt::AlignRight;
    case Alignment::taCenter:
      return Qt::AlignHCenter;
    case Alignment::taLeftJustify:
      break;
  }
  return Qt::AlignLeft;
}

}  // namespace

QColor ToQColor(TColor color) {
  return QColor(barcode::Red(color), barcode::Green(color), barcode::Blue(color));
}

QFont ReportFont(const FontStyle& style) {
  QFont font(ToQString(style.name));
  font.setPointSizeF(style.size);
  font.setBold(style.bold);
  font.setItalic(style.italic);
  font.setUnderline(style.underline);
  // Outlines at their design widths on every device, so text measures the same in a PDF, a
  // page image, on screen and on paper.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// The search is linear. A hit is spliced to the front without copying its image, which keeps the
// list ordered from most to least recently used. A miss loads the file, and a failed load is
// stored as a null image of zero bytes, so the same path is not tried again.
const QImage& PictureCache::Get(const std::string& path) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == path) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().second;
    }
  }
  QImage image;
  image.load(ToQString(path));
  bytes_ += image.sizeInBytes();
  entries_.emplace_front(path, std::move(image));
  // Eviction runs from the least recently used end but never removes the entry just added, so a
  // picture larger than the 64 MiB budget is still returned. The returned front reference stays
  // valid because popping a std::list element leaves the others in place.
  while (entries_.size() > 1 && bytes_ > kBudget) {
    bytes_ -= entries_.back().second.sizeInBytes();
    entries_.pop_back();
  }
  return entries_.front().second;
}

// For example "fotos\\a.jpg  " becomes "fotos/a.jpg" and is then joined to `folder`. Only trailing
// spaces are removed, and a name of spaces alone gives "".
std::string PicturePath(std::string name, const std::string& folder) {
  std::replace(name.begin(), name.end(), '\\', '/');
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  if (name.empty()) return "";
  if (name.front() != '/') name = platform::JoinPath(folder, name);
  return platform::ResolveExistingPath(name);
}

// The offset and the control's geometry are both design pixels, so they are added before scaling:
// x 10, left 5 and scale 2 put the left edge at 30.
QRectF ControlPainter::Rect(const Control& control, double x, double y) const {
  return QRectF((x + control.left) * scale_, (y + control.top) * scale_, control.width * scale_,
                control.height * scale_);
}

void ControlPainter::Text(const Control& control, const QFont& font, const std::string& text,
                          const QRectF& rect) {
  // The background is filled before the empty-text return, so an empty opaque control still shows
  // its colour.
  if (!control.transparent) painter_.fillRect(rect, ToQColor(control.color));
  if (text.empty()) return;
  painter_.setFont(font);
  painter_.setPen(ToQColor(control.font.color));
  // Text is always top-aligned; only the horizontal placement comes from the control.
  const int flags =
      AlignmentFlags(control.alignment) | Qt::AlignTop | (control.word_wrap ? Qt::TextWordWrap : 0);
  painter_.drawText(rect, flags, ToQString(text));
}

void ControlPainter::Shape(const Control& control, const QRectF& rect) {
  QPen pen(ToQColor(control.pen_color));
  pen.setWidthF(control.pen_width * scale_);
  pen.setCapStyle(Qt::FlatCap);
  // A pen of width zero or less is still built and scaled, so it is this style switch that hides
  // the outline.
  if (control.pen_width <= 0) pen.setStyle(Qt::NoPen);
  painter_.setPen(pen);
  painter_.setBrush(control.brush_style == BrushStyle::bsSolid
                        ? QBrush(ToQColor(control.brush_color))
                        : QBrush(Qt::NoBrush));
  // The pen is drawn inside the rectangle.
  const double inset = control.pen_width > 0 ? control.pen_width * scale_ / 2 : 0;
  // Pen width 2 at scale 3 gives a 6-pixel pen and an inset of 3, so a stroke centred on the inner
  // edge ends at the outer rectangle. The lines below use the full rectangle, not the inset one.
  const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
  switch (control.shape) {
    case ShapeType::qrsRectangle:
      painter_.drawRect(inner);
      break;
    case ShapeType::qrsCircle:
      painter_.drawEllipse(inner);
      break;
    case ShapeType::qrsHorLine:
      painter_.drawLine(QPointF(rect.left(), rect.center().y()),
                        QPointF(rect.right(), rect.center().y()));
      break;
    case ShapeType::qrsVertLine:
      painter_.drawLine(QPointF(rect.center().x(), rect.top()),
                        QPointF(rect.center().x(), rect.bottom()));
      break;
  }
  // Clears the brush so later drawing through the same painter, such as the frame lines, is not
  // filled.
  painter_.setBrush(Qt::NoBrush);
}

void ControlPainter::Picture(const Control& control, const QImage& image, const QRectF& rect) {
  if (image.isNull() || rect.isEmpty()) return;
  QRectF target = rect;
  if (!control.stretch) {
    // The smaller ratio fits the whole image: a 200x100 image in a 100x100 rectangle gives s = 0.5
    // and a 100x50 target at the top left, moved to the middle when the control asks for centring.
    const double s = std::min(rect.width() / image.width(), rect.height() / image.height());
    target.setSize(QSizeF(image.width() * s, image.height() * s));
    if (control.center) target.moveCenter(rect.center());
  }
  painter_.drawImage(target, image);
}

void ControlPainter::Frame(const Control& control, const QRectF& rect) {
  const report::Frame& frame = control.frame;
  if (!(frame.draw_left || frame.draw_top || frame.draw_right || frame.draw_bottom)) return;
  QPen pen(ToQColor(frame.color));
  // Negative widths become 0, which Qt draws as a one-pixel cosmetic line. Square caps extend each
  // end by half the width, so adjoining sides meet at the corners.
  pen.setWidthF(std::max(frame.width, 0.0) * scale_);
  pen.setCapStyle(Qt::SquareCap);
  painter_.setPen(pen);
  if (frame.draw_left) painter_.drawLine(rect.topLeft(), rect.bottomLeft());
  if (frame.draw_top) painter_.drawLine(rect.topLeft(), rect.topRight());
  if (frame.draw_right) painter_.drawLine(rect.topRight(), rect.bottomRight());
  if (frame.draw_bottom) painter_.drawLine(rect.bottomLeft(), rect.bottomRight());
}

std::string DesignText(const Control& control) {
  switch (control.cls) {
    case ControlClass::kLabel:
      return control.caption;
    case ControlClass::kDBText:
      return "[" + control.data_field + "]";
    case ControlClass::kExpr:
      return "{" + control.expression + "}";
    case ControlClass::kSysData: {
      static constexpr const char* kWhat[] = {"(Fecha)",  "(Hora)",     "(Fecha y hora)",
                                              "(Página)", "(Registro)", "(Título)"};
      // A sys_data value beyond the table adds nothing, and the caption is shown alone.
      const auto index = static_cast<size_t>(control.sys_data);
      return control.caption + (index < std::size(kWhat) ? kWhat[index] : "");
    }
    default:
      return "";
  }
}

std::string DesignBarcodeText(const Control& control) {
  // Only the data-bound class gets a sample; a fixed barcode shows its own text, even an empty
  // one.
  if (control.cls != ControlClass::kDBBarcode) return control.barcode.text;
  switch (control.barcode.bar_type) {
    case barcode::btCode39:
    case barcode::btCode39wCheck:
    case barcode::btCode128: {
      // Code 39 draws capitals, digits and a few signs: the field's name fits.
      std::string name;
      // Only ASCII letters and digits are kept, lower case raised: "cod_art1" gives "CODART1". A
      // name with none of them gives "CODIGO".
      for (char c : control.data_field) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
        if (c >= 'a' && c <= 'z') name += static_cast<char>(c - 'a' + 'A');
      }
      return name.empty() ? "CODIGO" : name;
    }
    // The EAN and UPC samples hold the data digits without the check digit (12, 11 and 7).
    case barcode::btEAN13:
      return "123456789012";
    case barcode::btUPCA:
      return "12345678901";
    case barcode::btEAN8:
      return "1234567";
    case barcode::btITF:
    case barcode::btITFwCheck:
      return "1234567890";
    case barcode::btPostnet:
      return "12345";
  }
  // A bar type the switch does not list gets an empty code.
  return "";
}

void PaintDesignControl(QPainter& painter, const Control& control, double x, double y, double scale,
                        const DesignPaint& options) {
  ControlPainter paint(painter, scale);
  QRectF rect = paint.Rect(control, x, y);
  switch (control.cls) {
    case ControlClass::kLabel:
    case ControlClass::kDBText:
    case ControlClass::kExpr:
    case ControlClass::kSysData:
      paint.Text(control, ReportFont(control.font), DesignText(control), rect);
      break;
    case ControlClass::kShape:
      paint.Shape(control, rect);
      break;
    case ControlClass::kImage:
      // Without a cache, or with a blank name, only the frame below is drawn. A data-bound image
      // shows nothing but its frame in the designer.
      if (options.pictures != nullptr) {
        const std::string path = PicturePath(control.file_name, options.picture_folder);
        if (!path.empty()) paint.Picture(control, options.pictures->Get(path), rect);
      }
      break;
    case ControlClass::kDBImage:
      break;
    case ControlClass::kBarcode:
    case ControlClass::kDBBarcode: {
      // The barcode draws itself at the band offset and scale. The rectangle's width is then set
      // to the width it printed with, so the frame encloses the bars as drawn rather than the
      // stored width.
      TBarCode code;
      code.Assign(control);
      code.SetText(DesignBarcodeText(control));
      code.Print(painter, x, y, scale);
      rect.setWidth(code.Width() * scale);
      break;
    }
  }
  // Drawn after the content, so the frame lines lie on top.
  paint.Frame(control, rect);
}

}  // namespace rotu::report
