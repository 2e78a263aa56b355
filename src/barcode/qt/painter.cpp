#include "barcode/qt/painter.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRawFont>

#include <vector>

namespace rotu::barcode {
namespace {

QColor ToQColor(TColor color) {
  return QColor(Red(color), Green(color), Blue(color));
}

bool SameFont(const PictureGlyph& a, const PictureGlyph& b) {
  return a.font_name == b.font_name && a.height == b.height && a.bold == b.bold &&
         a.italic == b.italic && a.color == b.color;
}

// Plays a picture onto a painter in batches: runs of rectangles of one colour go out as one
// drawRects call and runs of characters in one font as one glyph run. A label sheet holds
// thousands of barcodes, and a PDF or printer page otherwise carries the drawing state again
// for every bar and every digit.
class PainterRenderer : public Renderer {
 public:
  explicit PainterRenderer(QPainter& painter) : painter_(painter) {}

  void FillRect(const PictureRect& r) override {
    FlushGlyphs();
    if (!rects_.empty() && r.color != rect_color_) FlushRects();
    rect_color_ = r.color;
    rects_.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  void DrawChar(const PictureGlyph& g) override {
    if (g.height <= 0) return;
    FlushRects();
    if (!glyphs_.empty() && !SameFont(glyphs_.front(), g)) FlushGlyphs();
    glyphs_.push_back(g);
  }

  void Flush() {
    FlushRects();
    FlushGlyphs();
  }

 private:
  void FlushRects() {
    if (rects_.empty()) return;
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(ToQColor(rect_color_));
    painter_.drawRects(rects_.data(), static_cast<int>(rects_.size()));
    rects_.clear();
  }

  void FlushGlyphs() {
    if (glyphs_.empty()) return;
    const PictureGlyph& first = glyphs_.front();
    QFont font(QString::fromLatin1(first.font_name.data(),
                                   static_cast<qsizetype>(first.font_name.size())));
    font.setPixelSize(first.height);
    font.setBold(first.bold);
    font.setItalic(first.italic);
    // Design advances, the same on every device, so the digits sit where the picture says.
    font.setHintingPreference(QFont::PreferNoHinting);
    const QRawFont raw = QRawFont::fromFont(font);
    QString text;
    for (const PictureGlyph& g : glyphs_)
      text += QChar::fromLatin1(g.ch);
    const QList<quint32> indexes = raw.glyphIndexesForString(text);
    if (indexes.size() != text.size()) {
      glyphs_.clear();
      return;
    }
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
    QList<QPointF> positions;
    positions.reserve(indexes.size());
    for (qsizetype i = 0; i < indexes.size(); ++i) {
      const PictureGlyph& g = glyphs_[static_cast<size_t>(i)];
      // Each character is centred on its x and stands on its baseline.
      positions.append(QPointF(g.x - advances[i].x() / 2, g.baseline));
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    painter_.setPen(ToQColor(first.color));
    painter_.drawGlyphRun(QPointF(0, 0), run);
    glyphs_.clear();
  }

  QPainter& painter_;
  std::vector<QRectF> rects_;
  TColor rect_color_ = kBlack;
  std::vector<PictureGlyph> glyphs_;
};

// Whether every item after the first has one colour: then their order does not change what is
// painted (the first item, the background, goes first), and the bars and the digits can each
// go out in one batch instead of alternating as the encoder drew them.
bool OneColourOverBackground(const Picture& picture) {
  bool seen = false;
  TColor colour = kBlack;
  for (size_t i = 1; i < picture.items.size(); ++i) {
    const PictureItem& item = picture.items[i];
    const TColor c = std::holds_alternative<PictureRect>(item) ? std::get<PictureRect>(item).color
                                                               : std::get<PictureGlyph>(item).color;
    if (seen && c != colour) return false;
    colour = c;
    seen = true;
  }
  return true;
}

}  // namespace

void PaintPicture(QPainter& painter, const Picture& picture, const QRectF& target) {
  if (picture.width <= 0 || picture.height <= 0 || target.isEmpty()) return;
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(target.width() / picture.width, target.height() / picture.height);
  PainterRenderer renderer(painter);
  if (OneColourOverBackground(picture) && !picture.items.empty()) {
    const auto play_first = [&](const PictureItem& item) {
      if (const auto* r = std::get_if<PictureRect>(&item))
        renderer.FillRect(*r);
      else
        renderer.DrawChar(std::get<PictureGlyph>(item));
    };
    play_first(picture.items.front());
    renderer.Flush();
    for (size_t i = 1; i < picture.items.size(); ++i) {
      if (const auto* r = std::get_if<PictureRect>(&picture.items[i])) renderer.FillRect(*r);
    }
    renderer.Flush();
    for (size_t i = 1; i < picture.items.size(); ++i) {
      if (const auto* g = std::get_if<PictureGlyph>(&picture.items[i])) renderer.DrawChar(*g);
    }
  } else {
    Play(picture, renderer);
  }
  renderer.Flush();
  painter.restore();
}

}  // namespace rotu::barcode
