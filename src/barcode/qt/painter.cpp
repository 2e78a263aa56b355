#include "barcode/qt/painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace rotu::barcode {
namespace {

QColor ToQColor(TColor color) {
  return QColor(Red(color), Green(color), Blue(color));
}

class PainterRenderer : public Renderer {
 public:
  explicit PainterRenderer(QPainter& painter) : painter_(painter) {}

  void FillRect(const PictureRect& r) override {
    painter_.fillRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), ToQColor(r.color));
  }

  void DrawChar(const PictureGlyph& g) override {
    if (g.height <= 0) return;
    QFont font(QString::fromLatin1(g.font_name.data(), static_cast<qsizetype>(g.font_name.size())));
    font.setPixelSize(g.height);
    font.setBold(g.bold);
    font.setItalic(g.italic);
    const QString text(QChar::fromLatin1(g.ch));
    const qreal advance = QFontMetricsF(font, painter_.device()).horizontalAdvance(text);
    painter_.setFont(font);
    painter_.setPen(ToQColor(g.color));
    painter_.drawText(QPointF(g.x - advance / 2, g.baseline), text);
  }

 private:
  QPainter& painter_;
};

}  // namespace

void PaintPicture(QPainter& painter, const Picture& picture, const QRectF& target) {
  if (picture.width <= 0 || picture.height <= 0 || target.isEmpty()) return;
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(target.width() / picture.width, target.height() / picture.height);
  PainterRenderer renderer(painter);
  Play(picture, renderer);
  painter.restore();
}

}  // namespace rotu::barcode
