/*
 * Shows the report page as a scrollable, zoomable design surface with rulers along the top and
 * left. Relayout turns the document's page setup and bands into places_: a caption strip and an
 * area per band for a list report, or only the detail band on the first label of a label sheet.
 * Painting, hit testing and the rulers all read places_ in content coordinates and add Offset()
 * for the scroll position. A mouse drag keeps only pending deltas (dl_, dt_, dw_, dh_), which
 * Dragged lays over the document's geometry for the preview and which the release writes into the
 * document. Keys move, resize or cycle the selection, and drops are passed on through the Dropped
 * signal with the band and design point under the pointer.
 */
#include "designer/canvas.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace rotu::designer {

using report::Band;
using report::BandType;
using report::Control;

namespace {

// The paper starts kDesk pixels in from the content's top-left corner, and Relayout adds kDesk on
// every side of the content size.
constexpr double kDesk = 24;     // screen pixels of desk around the paper
constexpr double kCaption = 18;  // the strip above each band of a list report
// Pixels left between one band's area and the caption strip of the next band.
constexpr double kBandGap = 2;
// Side, in screen pixels, of the square resize handle that HandleRect centres on a corner or an
// edge midpoint; it does not grow or shrink with the zoom.
constexpr double kHandle = 7;
constexpr double kEdge = 4;  // how near a band's lower edge the mouse takes the edge
// Zoom steps in ascending order: SetZoom clamps to the first and last entries, and ZoomIn and
// ZoomOut move to the neighbouring entry.
constexpr double kZooms[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};

const QColor kDeskColor(0x8C, 0x95, 0x9F);
const QColor kSelectionColor(0x1E, 0x64, 0xC8);

// A rubber band dragged up or to the left still gives a rectangle with positive width and height.
QRectF Normalized(QPointF a, QPointF b) {
  return QRectF(a, b).normalized();
}

}  // namespace

DesignCanvas::DesignCanvas(DesignDocument& doc, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc) {
  setObjectName(QStringLiteral("lienzo"));
  setAccessibleName(QStringLiteral("Página del reporte"));
  setAccessibleDescription(
      QStringLiteral("Las flechas mueven los controles elegidos, Mayúsculas y flechas cambian su "
                     "tamaño, Control para un píxel; Tabulador pasa de un control a otro."));
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setMouseTracking(true);
  // paint_ is handed to every PaintDesignControl call and points at this canvas's own picture
  // store.
  paint_.pictures = &pictures_;
  // Leaves a strip of Ruler::kThickness pixels above and to the left of the viewport, where
  // resizeEvent places the two rulers.
  setViewportMargins(Ruler::kThickness, Ruler::kThickness, 0, 0);
  top_ruler_ = new Ruler(*this, Qt::Horizontal);
  left_ruler_ = new Ruler(*this, Qt::Vertical);
  // Any document change can alter band heights or the page, so places_ and the scroll ranges are
  // rebuilt before the repaint; a selection change only needs a repaint.
  connect(&doc_, &DesignDocument::Changed, this, [this] {
    Relayout();
    viewport()->update();
  });
  connect(&doc_, &DesignDocument::SelectionChanged, viewport(), [this] { viewport()->update(); });
  // The rulers exist by this point, so Relayout also repaints them.
  Relayout();
}

DesignCanvas::~DesignCanvas() = default;

// Screen pixels per design unit: the zoom times the ratio of the screen's logical DPI to the
// design DPI. At zoom 2 on a screen whose logical DPI equals kDesignDpi, one design unit spans two
// pixels.
double DesignCanvas::scale() const {
  return zoom_ * logicalDpiX() / report::kDesignDpi;
}

void DesignCanvas::SetZoom(double zoom) {
  // A zoom of 10 becomes 4 and one of 0.1 becomes 0.25; an unchanged zoom skips the relayout and
  // the ZoomChanged signal.
  zoom = std::clamp(zoom, kZooms[0], kZooms[std::size(kZooms) - 1]);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  Relayout();
  viewport()->update();
  Q_EMIT ZoomChanged();
}

void DesignCanvas::ZoomIn() {
  for (double z : kZooms) {
    // The 1e-9 margin keeps a floating-point copy of the current step from being chosen again. A
    // zoom of 1.1 set directly goes up to 1.25; at 4 nothing happens.
    if (z > zoom_ + 1e-9) return SetZoom(z);
  }
}

void DesignCanvas::ZoomOut() {
  for (auto it = std::rbegin(kZooms); it != std::rend(kZooms); ++it) {
    // Scans the steps from the largest down, so the first one below the current zoom is the next
    // smaller step.
    if (*it < zoom_ - 1e-9) return SetZoom(*it);
  }
}

void DesignCanvas::SetGridVisible(bool on) {
  grid_visible_ = on;
  viewport()->update();
}

void DesignCanvas::SetOutlinesVisible(bool on) {
  outlines_visible_ = on;
  viewport()->update();
}

void DesignCanvas::SetSnap(bool on) {
  snap_ = on;
}

void DesignCanvas::SetGridStep(double mm) {
  // A zero or negative step is ignored, but the viewport is still repainted.
  if (mm > 0) grid_mm_ = mm;
  viewport()->update();
}

double DesignCanvas::grid_step() const {
  // The grid is kept in millimetres, and snapping and painting use it in design units.
  return report::MmToDesign(grid_mm_);
}

// --- Geometry -----------------------------------------------------------------------------------

QRectF DesignCanvas::PaperRect() const {
  // The paper in content coordinates, before scrolling. Its height is the laid-out content minus
  // the desk, so in a list report it grows to hold every band even beyond the page height.
  const report::PageSetup& page = doc_.layout().page;
  const double s = scale();
  const double width = report::MmToDesign(page.width) * s;
  return QRectF(kDesk, kDesk, width, content_.height() - 2 * kDesk);
}

void DesignCanvas::Relayout() {
  const report::Layout& layout = doc_.layout();
  const report::PageSetup& page = layout.page;
  const double s = scale();
  // Pixels per millimetre at the current zoom. Margins and label sizes are in millimetres, while
  // band and control sizes are in design units and only need s.
  const double mm = report::MmToDesign(1) * s;
  places_.clear();
  const double left = kDesk + page.left_margin * mm;
  double height = page.height * mm;
  // Label mode places only the detail band, without a caption, at the top-left margin and as wide
  // as one label; any other band gets no place and so is neither drawn nor hit.
  if (layout.labels.enabled) {
    if (const Band* detail = doc_.band(BandType::rbDetail)) {
      places_.push_back({BandType::rbDetail, QRectF(),
                         QRectF(left, kDesk + page.top_margin * mm, layout.labels.label_width * mm,
                                detail->height * s)});
    }
  } else {
    // The printable width between the margins, clamped to zero when the margins add up to more
    // than the page width.
    const double width = std::max(0.0, (page.width - page.left_margin - page.right_margin) * mm);
    double y = kDesk + page.top_margin * mm;
    // Bands are stacked top to bottom in BandOrder, each one a full-page-width caption strip
    // followed by its area. With a 10 mm top margin at 4 px/mm, the first caption sits at y = 24 +
    // 40 = 64 and its area starts at 82.
    for (BandType type : BandOrder()) {
      const Band* b = doc_.band(type);
      if (b == nullptr) continue;
      const QRectF caption(kDesk, y, page.width * mm, kCaption);
      y += kCaption;
      places_.push_back({type, caption, QRectF(left, y, width, b->height * s)});
      y += b->height * s + kBandGap;
    }
    // y - kDesk is the stacked height from the paper's top. The content is at least one page high
    // and otherwise tall enough for the last band plus the bottom margin.
    height = std::max(height, y - kDesk + page.bottom_margin * mm);
  }
  content_ = QSizeF(page.width * mm + 2 * kDesk, height + 2 * kDesk);
  UpdateScrollBars();
  if (top_ruler_ != nullptr) {
    top_ruler_->update();
    left_ruler_->update();
  }
}

// The range is content size minus viewport size and never below zero, so a page smaller than the
// view does not scroll; the content size is truncated to whole pixels.
void DesignCanvas::UpdateScrollBars() {
  const QSize view = viewport()->size();
  horizontalScrollBar()->setRange(0,
                                  std::max(0, static_cast<int>(content_.width()) - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setRange(0,
                                std::max(0, static_cast<int>(content_.height()) - view.height()));
  verticalScrollBar()->setPageStep(view.height());
  verticalScrollBar()->setSingleStep(20);
}

// Adding the result turns content coordinates into viewport coordinates, and subtracting it turns
// them back.
QPointF DesignCanvas::Offset() const {
  return QPointF(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

// Null for a band without a place: one the document lacks, or any band other than the detail band
// in label mode.
const DesignCanvas::Place* DesignCanvas::PlaceOf(BandType type) const {
  for (const Place& place : places_) {
    if (place.type == type) return &place;
  }
  return nullptr;
}

std::optional<QRectF> DesignCanvas::BandArea(BandType type) const {
  const Place* place = PlaceOf(type);
  if (place == nullptr) return std::nullopt;
  return place->area.translated(Offset());
}

// Includes the preview of a move or resize in progress, so the selection frames and handles follow
// the drag. The result is empty when the band has no place or the reference no longer exists.
QRectF DesignCanvas::ControlRect(ControlRef ref) const {
  const Place* place = PlaceOf(ref.band);
  if (place == nullptr || !doc_.Exists(ref)) return QRectF();
  const Geometry g = Dragged(ref);
  const double s = scale();
  return QRectF(place->area.left() + g.left * s, place->area.top() + g.top * s, g.width * s,
                g.height * s)
      .translated(Offset());
}

// Maps a point given in a band's design units to viewport pixels.
QPointF DesignCanvas::ViewportPoint(BandType type, QPointF design) const {
  const Place* place = PlaceOf(type);
  if (place == nullptr) return QPointF();
  return place->area.topLeft() + design * scale() + Offset();
}

// Keeps the last place whose top, raised by its caption strip when it has one, is at or above the
// point. Points in the gap below a band, or below the last band, therefore fall to the band above
// them, and points above every band fall to the first band. `design` must not be null; it receives
// the point relative to the band's area and may lie outside the band.
std::optional<BandType> DesignCanvas::BandAt(QPointF viewport, QPointF* design) const {
  const QPointF p = viewport - Offset();
  const Place* best = nullptr;
  for (const Place& place : places_) {
    // A band takes the points beside it and the strip above the next one.
    if (p.y() >= place.area.top() - (place.caption.isEmpty() ? 0 : kCaption)) best = &place;
  }
  if (best == nullptr && !places_.empty()) best = &places_.front();
  if (best == nullptr) return std::nullopt;
  *design = (p - best->area.topLeft()) / scale();
  return best->type;
}

// Handle numbers run clockwise from 0 at the top-left: 1 top-middle, 2 top-right, 3 right-middle,
// 4 bottom-right, 5 bottom-middle, 6 bottom-left, 7 left-middle. `handle` must be between 0 and 7.
QRectF DesignCanvas::HandleRect(const QRectF& r, int handle) const {
  const double xs[] = {r.left(), r.center().x(), r.right()};
  const double ys[] = {r.top(), r.center().y(), r.bottom()};
  static constexpr int kX[] = {0, 1, 2, 2, 2, 1, 0, 0};
  static constexpr int kY[] = {0, 0, 0, 1, 2, 2, 2, 1};
  return QRectF(xs[kX[handle]] - kHandle / 2, ys[kY[handle]] - kHandle / 2, kHandle, kHandle);
}

// Searches the bands from the last place to the first and each band's controls from back to front,
// matching the painting order in reverse.
std::optional<ControlRef> DesignCanvas::ControlAt(QPointF viewport) const {
  // The control on top: the last painted of the last band shown.
  for (auto place = places_.rbegin(); place != places_.rend(); ++place) {
    const Band* b = doc_.band(place->type);
    for (int i = static_cast<int>(b->controls.size()) - 1; i >= 0; --i) {
      const ControlRef ref{place->type, i};
      // Lines and other thin controls can be taken a little beside them.
      if (ControlRect(ref).adjusted(-2, -2, 2, 2).contains(viewport)) return ref;
    }
  }
  return std::nullopt;
}

// Checks the handles of every selected control, with one pixel of slack, and returns the first
// match in selection order. `ref` is written only on a match.
int DesignCanvas::HandleAt(QPointF viewport, ControlRef* ref) const {
  for (const ControlRef r : doc_.selection()) {
    const QRectF rect = ControlRect(r);
    for (int h = 0; h < 8; ++h) {
      if (HandleRect(rect, h).adjusted(-1, -1, 1, 1).contains(viewport)) {
        *ref = r;
        return h;
      }
    }
  }
  return kNoHandle;
}

// Matches a point up to kEdge pixels above or below a band's lower edge and within the band's
// width; the first place in order wins.
std::optional<BandType> DesignCanvas::BandEdgeAt(QPointF viewport) const {
  const QPointF p = viewport - Offset();
  for (const Place& place : places_) {
    if (std::fabs(p.y() - place.area.bottom()) <= kEdge && p.x() >= place.area.left() &&
        p.x() <= place.area.right()) {
      return place.type;
    }
  }
  return std::nullopt;
}

// Only list-report places have a caption, so in label mode this never finds a band.
std::optional<BandType> DesignCanvas::CaptionAt(QPointF viewport) const {
  const QPointF p = viewport - Offset();
  for (const Place& place : places_) {
    if (place.caption.contains(p)) return place.type;
  }
  return std::nullopt;
}

// Only selected controls get the pending deltas, and only during a move or resize. A resize keeps
// width and height at least 1 design unit, so a 10-unit width dragged by -15 previews as 1; a move
// leaves both sizes as they are.
Geometry DesignCanvas::Dragged(ControlRef ref) const {
  Geometry g = doc_.geometry(ref);
  if ((drag_ == Drag::kMove || drag_ == Drag::kResize) && doc_.IsSelected(ref)) {
    g.left += dl_;
    g.top += dt_;
    g.width = std::max(drag_ == Drag::kResize ? 1.0 : 0.0, g.width + dw_);
    g.height = std::max(drag_ == Drag::kResize ? 1.0 : 0.0, g.height + dh_);
  }
  return g;
}

// --- Painting -----------------------------------------------------------------------------------

void DesignCanvas::paintEvent(QPaintEvent* event) {
  // Painting order, back to front: desk, paper shadow, paper, label sheet or margins, bands with
  // their controls, selection frames, rubber band.
  QPainter painter(viewport());
  const QRectF exposed = event->rect();
  painter.fillRect(exposed, kDeskColor);
  const report::Layout& layout = doc_.layout();
  const double s = scale();
  const double mm = report::MmToDesign(1) * s;
  const QRectF paper = PaperRect().translated(Offset());
  painter.fillRect(paper.translated(3, 3), QColor(0x60, 0x66, 0x6E));
  painter.fillRect(paper, Qt::white);

  if (layout.labels.enabled) {
    // The sheet: every label faintly, the first one where the label is designed.
    const report::LabelSettings& l = layout.labels;
    painter.setPen(QPen(QColor(0xC8, 0xCE, 0xD6), 1, Qt::DashLine));
    // Rows and columns are capped at 200 each, which bounds the loop at 40,000 cells; only cells
    // crossing the exposed area are drawn.
    const int columns = std::min(l.columns, 200);
    const int rows = std::min(l.rows, 200);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const QRectF cell(
            paper.left() + (layout.page.left_margin + c * (l.label_width + l.column_gap)) * mm,
            paper.top() + (layout.page.top_margin + r * (l.label_height + l.row_gap)) * mm,
            l.label_width * mm, l.label_height * mm);
        if (cell.intersects(exposed)) painter.drawRect(cell);
      }
    }
    // The first label is drawn solid, at the place where Relayout puts the detail band.
    painter.setPen(QPen(QColor(0x5A, 0x78, 0xA0), 1));
    painter.drawRect(QRectF(paper.left() + layout.page.left_margin * mm,
                            paper.top() + layout.page.top_margin * mm, l.label_width * mm,
                            l.label_height * mm));
  } else {
    // The margins.
    painter.setPen(QPen(QColor(0xD0, 0xD4, 0xDA), 1, Qt::DotLine));
    // Only the left and right margins are marked; in a list report the top margin already shows as
    // the space above the first caption.
    const double left = paper.left() + layout.page.left_margin * mm;
    const double right = paper.right() - layout.page.right_margin * mm;
    painter.drawLine(QPointF(left, paper.top()), QPointF(left, paper.bottom()));
    painter.drawLine(QPointF(right, paper.top()), QPointF(right, paper.bottom()));
  }
  for (const Place& place : places_)
    PaintBand(painter, place, exposed);
  PaintSelection(painter);
  if (drag_ == Drag::kRubber) {
    painter.setPen(QPen(kSelectionColor, 1, Qt::DashLine));
    painter.setBrush(QColor(0x1E, 0x64, 0xC8, 0x20));
    painter.drawRect(Normalized(press_, now_));
  }
}

// Paints one band in viewport coordinates: its caption, its grid dots, a dashed lower edge (the
// line BandEdgeAt lets the user grab) and then its controls. The caption is tinted when this band
// is the document's selected band.
void DesignCanvas::PaintBand(QPainter& painter, const Place& place, const QRectF& exposed) {
  const double s = scale();
  const QPointF offset = Offset();
  const QRectF area = place.area.translated(offset);
  const Band* b = doc_.band(place.type);
  if (!place.caption.isEmpty()) {
    const QRectF caption = place.caption.translated(offset);
    const bool chosen = doc_.selected_band() == place.type;
    painter.fillRect(caption, chosen ? QColor(0xC9, 0xDA, 0xF0) : QColor(0xE4, 0xE8, 0xEE));
    painter.setPen(QColor(0x40, 0x4A, 0x58));
    QFont font = this->font();
    font.setPointSizeF(8);
    painter.setFont(font);
    painter.drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromUtf8(BandCaption(place.type)));
  }
  if (grid_visible_) {
    const double step = grid_step() * s;
    // A grid finer than a few pixels would be a grey smear: every fifth line then.
    const double shown = step >= 5 ? step : step * 5;
    // With a step under 5 pixels the dots go on every fifth grid line, so a 3-pixel step shows
    // dots 15 pixels apart. The first dot is placed at a whole number of steps from the band's
    // top-left, which keeps the dots fixed to the band as it scrolls.
    painter.setPen(QPen(QColor(0x9A, 0xA8, 0xBA), 1.5));
    const QRectF visible = area.intersected(exposed);
    if (!visible.isEmpty()) {
      std::vector<QPointF> dots;
      const double x0 = area.left() + std::ceil((visible.left() - area.left()) / shown) * shown;
      const double y0 = area.top() + std::ceil((visible.top() - area.top()) / shown) * shown;
      for (double y = y0; y <= visible.bottom(); y += shown) {
        for (double x = x0; x <= visible.right(); x += shown)
          dots.emplace_back(x, y);
      }
      painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
    }
  }
  painter.setPen(QPen(QColor(0x9A, 0xA6, 0xB4), 1, Qt::DashLine));
  painter.drawLine(area.bottomLeft(), area.bottomRight());

  // The controls, as they print, each with a faint 1-pixel outline (when shown) so that empty
  // ones can be found.
  painter.save();
  // The painter carries the zoom only; the DPI part of the scale is passed to PaintDesignControl
  // as `device`. Together they give the same g * s pixels that ControlRect uses.
  painter.translate(area.topLeft());
  painter.scale(zoom_, zoom_);
  const double device = logicalDpiX() / report::kDesignDpi;
  // The exposed rectangle in the band's design units, used to skip controls that lie entirely
  // outside it.
  const QRectF visible_design((exposed.left() - area.left()) / s, (exposed.top() - area.top()) / s,
                              exposed.width() / s, exposed.height() / s);
  // A pen width of 0 gives a cosmetic pen, one pixel wide at any zoom.
  const QPen outline(QColor(0xB0, 0xB8, 0xC4), 0, Qt::DotLine);
  for (int i = 0; i < static_cast<int>(b->controls.size()); ++i) {
    const ControlRef ref{place.type, i};
    const Geometry g = Dragged(ref);
    // Zero-sized controls are widened to one unit so that the visibility test can still find them.
    const QRectF design(g.left, g.top, std::max(g.width, 1.0), std::max(g.height, 1.0));
    if (!design.intersects(visible_design)) continue;
    // A copy carrying the dragged geometry, so the preview is painted without touching the
    // document.
    Control shown = b->controls[static_cast<size_t>(i)];
    shown.left = g.left;
    shown.top = g.top;
    shown.width = g.width;
    shown.height = g.height;
    report::PaintDesignControl(painter, shown, 0, 0, device, paint_);
    if (!outlines_visible_) continue;
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(g.left * device, g.top * device, g.width * device, g.height * device));
  }
  painter.restore();
}

// The first control in the selection is framed solid and the others dashed, each in viewport
// coordinates through ControlRect.
void DesignCanvas::PaintSelection(QPainter& painter) {
  painter.setBrush(Qt::NoBrush);
  bool first = true;
  for (const ControlRef ref : doc_.selection()) {
    const QRectF rect = ControlRect(ref);
    painter.setPen(QPen(kSelectionColor, 1, first ? Qt::SolidLine : Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    // The first control chosen, which the others align with, has filled handles.
    painter.setBrush(first ? QBrush(kSelectionColor) : QBrush(Qt::white));
    painter.setPen(QPen(kSelectionColor, 1));
    for (int h = 0; h < 8; ++h)
      painter.drawRect(HandleRect(rect, h));
    first = false;
  }
}

// --- Mouse --------------------------------------------------------------------------------------

void DesignCanvas::mousePressEvent(QMouseEvent* event) {
  // Focus is taken on any button, so the keys act on the page right after a click.
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = event->position();
  press_ = now_ = p;
  // Deltas left over from an earlier gesture are cleared before this press decides what the drag
  // will be.
  dl_ = dt_ = dw_ = dh_ = 0;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  ControlRef ref;
  // Precedence without Shift: a selection handle starts a resize, then a control, a band edge, a
  // caption, and otherwise empty space, which starts a rubber band.
  if (!shift) {
    const int handle = HandleAt(p, &ref);
    if (handle != kNoHandle) {
      drag_ = Drag::kResize;
      drag_ref_ = ref;
      drag_handle_ = handle;
      return;
    }
  }
  if (const auto hit = ControlAt(p)) {
    if (shift) {
      doc_.ToggleSelected(*hit);
      drag_ = Drag::kNone;
      return;
    }
    // Pressing an already selected control keeps the whole selection so a drag moves all of it;
    // the release decides whether it is reduced to this control alone.
    if (!doc_.IsSelected(*hit)) doc_.Select({*hit});
    drag_ = Drag::kPending;
    drag_ref_ = *hit;
    return;
  }
  if (const auto band = BandEdgeAt(p)) {
    drag_ = Drag::kBand;
    drag_band_ = *band;
    // The starting height is stored; the band drag keeps only the difference from it in dh_.
    drag_band_height_ = doc_.band(*band)->height;
    return;
  }
  if (const auto band = CaptionAt(p)) {
    doc_.SelectBand(*band);
    drag_ = Drag::kNone;
    return;
  }
  QPointF design;
  // Empty space also makes the band under the point the current band.
  if (const auto band = BandAt(p, &design)) doc_.SetCurrentBand(*band);
  // With Shift the rubber band adds to the selection as it stood at the press; without Shift that
  // selection is cleared.
  rubber_base_ = shift ? doc_.selection() : std::vector<ControlRef>{};
  if (!shift) doc_.Select({});
  drag_ = Drag::kRubber;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  if (drag_ == Drag::kNone) {
    // The pointer says what a drag would do.
    ControlRef ref;
    const int handle = HandleAt(p, &ref);
    // Handles n and n + 4 are opposite each other and share a cursor: 0 and 4 get the top-left to
    // bottom-right diagonal, 1 and 5 vertical, 2 and 6 the other diagonal, and 3 and 7 horizontal.
    static constexpr Qt::CursorShape kShapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    if (handle != kNoHandle) {
      viewport()->setCursor(kShapes[handle % 4]);
    } else if (ControlAt(p)) {
      viewport()->setCursor(Qt::SizeAllCursor);
    } else if (BandEdgeAt(p)) {
      viewport()->setCursor(Qt::SplitVCursor);
    } else {
      viewport()->unsetCursor();
    }
    return;
  }
  now_ = p;
  const double s = scale();
  // The pointer travel since the press in design units; a move of 20 pixels at scale 2 is 10
  // units.
  const QPointF delta = (now_ - press_) / s;
  // A step of zero means no snapping in any of the cases below.
  const double step = snap_ ? grid_step() : 0;
  switch (drag_) {
    case Drag::kPending:
      // A press becomes a move only after 3 pixels of Manhattan travel, so a click with a little
      // jitter moves nothing. It then falls through to compute the first deltas.
      if ((now_ - press_).manhattanLength() < 3) return;
      drag_ = Drag::kMove;
      [[fallthrough]];
    case Drag::kMove: {
      const Geometry g = doc_.geometry(drag_ref_);
      // Snapping applies to the pressed control's position, and the same delta is later applied to
      // every selected control, so the others keep their offsets from it.
      dl_ = step > 0 ? Snap(g.left + delta.x(), step) - g.left : delta.x();
      dt_ = step > 0 ? Snap(g.top + delta.y(), step) - g.top : delta.y();
      break;
    }
    case Drag::kResize: {
      const Geometry g = doc_.geometry(drag_ref_);
      const int h = drag_handle_;
      // Left and top edges move the origin and shrink the size by the same amount, so the opposite
      // edge stays put. Right and bottom edges change only the size, and middle handles move a
      // single edge.
      const bool left = h == 0 || h == 6 || h == 7;
      const bool right = h == 2 || h == 3 || h == 4;
      const bool top = h == 0 || h == 1 || h == 2;
      const bool bottom = h == 4 || h == 5 || h == 6;
      const auto snapped = [&](double v) { return step > 0 ? Snap(v, step) : v; };
      dl_ = dt_ = dw_ = dh_ = 0;
      if (left) {
        dl_ = snapped(g.left + delta.x()) - g.left;
        dw_ = -dl_;
      }
      if (right) dw_ = snapped(g.left + g.width + delta.x()) - (g.left + g.width);
      if (top) {
        dt_ = snapped(g.top + delta.y()) - g.top;
        dh_ = -dt_;
      }
      if (bottom) dh_ = snapped(g.top + g.height + delta.y()) - (g.top + g.height);
      break;
    }
    case Drag::kRubber: {
      std::vector<ControlRef> refs = rubber_base_;
      const QRectF rubber = Normalized(press_, now_);
      for (const ControlRef ref : doc_.AllControls()) {
        // Recomputed from rubber_base_ on each move. The half-pixel padding gives zero-width or
        // zero-height controls such as lines a nonempty rectangle, which intersects needs.
        if (rubber.intersects(ControlRect(ref).adjusted(0, 0, 0.5, 0.5))) refs.push_back(ref);
      }
      doc_.Select(std::move(refs));
      break;
    }
    case Drag::kBand: {
      const double height = drag_band_height_ + delta.y();
      const double top = drag_band_height_;
      // The new height is snapped as a whole, and dh_ holds its difference from the starting
      // height, never letting the height go below zero.
      dh_ = (step > 0 ? Snap(height, step) : height) - top;
      if (top + dh_ < 0) dh_ = -top;
      break;
    }
    case Drag::kNone:
      break;
  }
  viewport()->update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Drag drag = drag_;
  // drag_ is cleared before the document is changed, so Dragged stops adding the deltas to the
  // geometry being written.
  drag_ = Drag::kNone;
  switch (drag) {
    // A Shift-press toggled the selection and set kNone, so this case only follows a plain press
    // on a control.
    case Drag::kPending:
      // A click on one of several chosen controls, without a drag, chooses it alone.
      if (doc_.selection().size() > 1) doc_.Select({drag_ref_});
      break;
    case Drag::kMove:
      if (dl_ != 0 || dt_ != 0) doc_.MoveSelection(dl_, dt_);
      break;
    // Applies the pressed control's deltas to every selected control, with each size at least 1,
    // in one SetGeometries call named "Cambiar tamaño".
    case Drag::kResize: {
      std::vector<std::pair<ControlRef, Geometry>> changes;
      for (const ControlRef ref : doc_.selection()) {
        Geometry g = doc_.geometry(ref);
        g.left += dl_;
        g.top += dt_;
        g.width = std::max(1.0, g.width + dw_);
        g.height = std::max(1.0, g.height + dh_);
        changes.push_back({ref, g});
      }
      doc_.SetGeometries(changes, QStringLiteral("Cambiar tamaño"));
      break;
    }
    case Drag::kBand:
      if (dh_ != 0) doc_.SetBandHeight(drag_band_, drag_band_height_ + dh_);
      break;
    default:
      break;
  }
  dl_ = dt_ = dw_ = dh_ = 0;
  viewport()->update();
}

// A double-click asks for the editor of the topmost control under the pointer; the canvas does not
// open it itself.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  if (const auto hit = ControlAt(event->position())) Q_EMIT EditRequested(*hit);
}

void DesignCanvas::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // Each wheel event moves one zoom step whatever the size of its delta.
    event->angleDelta().y() > 0 ? ZoomIn() : ZoomOut();
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

// --- Keys ---------------------------------------------------------------------------------------

void DesignCanvas::MoveByKey(int dx, int dy, bool one_pixel) {
  const auto& selection = doc_.selection();
  if (selection.empty()) return;
  // With Ctrl the selection moves one design unit; otherwise it moves one grid step, or with
  // snapping it goes to the next grid line.
  if (one_pixel) return doc_.MoveSelection(dx, dy);
  const double step = grid_step();
  if (!snap_) return doc_.MoveSelection(dx * step, dy * step);
  // Snapping: the first control goes to the next grid line, the others keep their places to it.
  const Geometry g = doc_.geometry(selection.front());
  const double nx = dx != 0 ? SnapStep(g.left, step, dx) - g.left : 0;
  const double ny = dy != 0 ? SnapStep(g.top, step, dy) - g.top : 0;
  doc_.MoveSelection(nx, ny);
}

void DesignCanvas::ResizeByKey(int dx, int dy, bool one_pixel) {
  const auto& selection = doc_.selection();
  if (selection.empty()) return;
  if (one_pixel) return doc_.ResizeSelection(dx, dy);
  const double step = grid_step();
  if (!snap_) return doc_.ResizeSelection(dx * step, dy * step);
  const Geometry g = doc_.geometry(selection.front());
  const double right = g.left + g.width;
  const double bottom = g.top + g.height;
  // Resizing by key moves the right or bottom edge of the first selected control to the next grid
  // line, and every selected control grows or shrinks by the same amount.
  const double nw = dx != 0 ? SnapStep(right, step, dx) - right : 0;
  const double nh = dy != 0 ? SnapStep(bottom, step, dy) - bottom : 0;
  doc_.ResizeSelection(nw, nh);
}

void DesignCanvas::CycleSelection(bool forward) {
  const std::vector<ControlRef> all = doc_.AllControls();
  if (all.empty()) return;
  const auto& selection = doc_.selection();
  // Without a selection, forward picks the first control and backward the last. Otherwise the step
  // starts from the first selected control and wraps: with 5 controls, going back from index 0
  // gives (0 + 5 - 1) % 5 = 4.
  size_t next = forward ? 0 : all.size() - 1;
  if (!selection.empty()) {
    const auto it = std::find(all.begin(), all.end(), selection.front());
    const size_t at = static_cast<size_t>(it - all.begin());
    next = forward ? (at + 1) % all.size() : (at + all.size() - 1) % all.size();
  }
  doc_.Select({all[next]});
  // Keep it in view.
  const QRectF rect = ControlRect(all[next]);
  // A control not wholly in view is scrolled toward the centre of the viewport; the scroll bars
  // clamp the values to their ranges.
  const QRectF view(QPointF(0, 0), QSizeF(viewport()->size()));
  if (!view.contains(rect)) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                    static_cast<int>(rect.center().x() - view.center().x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                  static_cast<int>(rect.center().y() - view.center().y()));
  }
}

bool DesignCanvas::focusNextPrevChild(bool next) {
  // Tab goes from control to control while the page has any; Ctrl+Tab leaves the page.
  if (doc_.AllControls().empty()) return QAbstractScrollArea::focusNextPrevChild(next);
  // Qt calls this for Tab; returning true keeps the focus on the page.
  CycleSelection(next);
  return true;
}

// Arrows move the selection, Shift makes them resize and Ctrl shrinks the step to one design unit.
// Escape first cancels a drag, then clears the selection, and only then is ignored so it reaches
// the parent.
void DesignCanvas::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  int dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      dx = -1;
      break;
    case Qt::Key_Right:
      dx = 1;
      break;
    case Qt::Key_Up:
      dy = -1;
      break;
    case Qt::Key_Down:
      dy = 1;
      break;
    case Qt::Key_Delete:
      doc_.DeleteSelection();
      return;
    case Qt::Key_Escape:
      if (drag_ != Drag::kNone) {
        drag_ = Drag::kNone;
        dl_ = dt_ = dw_ = dh_ = 0;
        viewport()->update();
        return;
      }
      if (!doc_.selection().empty()) {
        doc_.Select({});
        return;
      }
      event->ignore();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!doc_.selection().empty()) Q_EMIT EditRequested(doc_.selection().front());
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Ctrl+Tab is ignored so focus can leave the canvas.
      if (ctrl) {
        event->ignore();
        return;
      }
      CycleSelection(event->key() == Qt::Key_Tab && !shift);
      return;
    case Qt::Key_Plus:
    // Ctrl+= zooms in as well as Ctrl++, since on common layouts + is the shifted = key.
    case Qt::Key_Equal:
      if (ctrl) return ZoomIn();
      break;
    case Qt::Key_Minus:
      if (ctrl) return ZoomOut();
      break;
    default:
      break;
  }
  // Other keys, such as Page Up and Page Down, go to the scroll area.
  if (dx == 0 && dy == 0) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  if (doc_.selection().empty()) {
    // Without a control chosen the arrows scroll the page.
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  if (shift) {
    ResizeByKey(dx, dy, ctrl);
  } else {
    MoveByKey(dx, dy, ctrl);
  }
}

// --- Drops --------------------------------------------------------------------------------------

void DesignCanvas::dragEnterEvent(QDragEnterEvent* event) {
  // Only the field and palette formats are accepted on entry; once entered, every move is
  // accepted.
  const QMimeData* mime = event->mimeData();
  if (mime->hasFormat(QLatin1String(kFieldMimeType)) ||
      mime->hasFormat(QLatin1String(kPaletteMimeType))) {
    event->acceptProposedAction();
  }
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* event) {
  event->acceptProposedAction();
}

// The point is given in the design units of the band under the pointer and snapped to the grid
// when snapping is on. The field format is checked before the palette format, and the canvas only
// emits Dropped without creating a control.
void DesignCanvas::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  QPointF design;
  const auto band = BandAt(event->position(), &design);
  // With no band placed there is nowhere to drop.
  if (!band) return;
  if (snap_) design = QPointF(Snap(design.x(), grid_step()), Snap(design.y(), grid_step()));
  for (const char* type : {kFieldMimeType, kPaletteMimeType}) {
    if (mime->hasFormat(QLatin1String(type))) {
      event->acceptProposedAction();
      Q_EMIT Dropped(*band, design, QLatin1String(type),
                     QString::fromUtf8(mime->data(QLatin1String(type))));
      return;
    }
  }
}

// --- Layout of the widget -----------------------------------------------------------------------

void DesignCanvas::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The rulers go into the margins left by setViewportMargins, just above and to the left of the
  // viewport, and the scroll ranges depend on the viewport's new size.
  const QRect view = viewport()->geometry();
  top_ruler_->setGeometry(view.left(), view.top() - Ruler::kThickness, view.width(),
                          Ruler::kThickness);
  left_ruler_->setGeometry(view.left() - Ruler::kThickness, view.top(), Ruler::kThickness,
                           view.height());
  UpdateScrollBars();
}

void DesignCanvas::scrollContentsBy(int dx, int dy) {
  // The rulers draw from Offset(), so they are repainted after every scroll.
  QAbstractScrollArea::scrollContentsBy(dx, dy);
  top_ruler_->update();
  left_ruler_->update();
}

// --- Rulers -------------------------------------------------------------------------------------

Ruler::Ruler(DesignCanvas& canvas, Qt::Orientation orientation)
    : QWidget(&canvas), canvas_(canvas), orientation_(orientation) {
  setObjectName(orientation == Qt::Horizontal ? QStringLiteral("regla_horizontal")
                                              : QStringLiteral("regla_vertical"));
  setAccessibleName(QStringLiteral("Regla en milímetros"));
}

// `origin` is the pixel of 0 mm; ticks are drawn only between `from` and `to` and within the
// widget, with one pixel of slack. Ticks come every millimetre when that is at least 3 pixels
// apart, else every 5 mm or every 10 mm: at 2 px/mm, every 5 mm. Lengths mark centimetres, then
// half centimetres, then millimetres.
void Ruler::Ticks(QPainter& painter, double origin, double from, double to, double length_mm) {
  const double mm = report::MmToDesign(1) * canvas_.scale();
  const bool horizontal = orientation_ == Qt::Horizontal;
  const double extent = horizontal ? width() : height();
  // Millimetre ticks when they are far enough apart, else every five.
  const int every = mm >= 3 ? 1 : mm * 5 >= 3 ? 5 : 10;
  QFont font = this->font();
  font.setPointSizeF(7);
  painter.setFont(font);
  for (int k = 0; k <= static_cast<int>(length_mm); k += every) {
    const double at = origin + k * mm;
    if (at < std::max(from, 0.0) - 1 || at > std::min(to, extent) + 1) continue;
    const double tick = k % 10 == 0  ? kThickness * 0.55
                        : k % 5 == 0 ? kThickness * 0.35
                                     : kThickness * 0.2;
    if (horizontal) {
      painter.drawLine(QPointF(at, kThickness), QPointF(at, kThickness - tick));
    } else {
      painter.drawLine(QPointF(kThickness, at), QPointF(kThickness - tick, at));
    }
    // A centimetre number goes on each 10 mm tick when a centimetre spans at least 24 pixels,
    // otherwise on every fifth centimetre; 0 is never labelled.
    const bool label = k % 10 == 0 && (mm * 10 >= 24 || k % 50 == 0);
    if (label && k > 0) {
      const QString text = QString::number(k / 10);  // centimetres
      if (horizontal) {
        painter.drawText(QRectF(at + 2, 1, 30, kThickness * 0.5), Qt::AlignLeft | Qt::AlignTop,
                         text);
      } else {
        painter.drawText(QRectF(1, at + 1, kThickness - 2, 12), Qt::AlignLeft | Qt::AlignTop, text);
      }
    }
  }
}

// The top ruler counts from the paper's left edge across the page width. The left ruler counts
// down the whole page in label mode; in a list report it restarts at 0 at the top of each band,
// whose span is whitened and is as long as the band's height in millimetres.
void Ruler::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0xF2, 0xF4, 0xF7));
  painter.setPen(QColor(0x50, 0x5A, 0x66));
  const report::Layout& layout = canvas_.doc_.layout();
  const QPointF offset = canvas_.Offset();
  const QRectF paper = canvas_.PaperRect().translated(offset);
  if (orientation_ == Qt::Horizontal) {
    Ticks(painter, paper.left(), paper.left(), paper.right(), layout.page.width);
    painter.drawLine(QPointF(0, kThickness - 0.5), QPointF(width(), kThickness - 0.5));
    return;
  }
  painter.drawLine(QPointF(kThickness - 0.5, 0), QPointF(kThickness - 0.5, height()));
  if (layout.labels.enabled) {
    Ticks(painter, paper.top(), paper.top(), paper.bottom(), layout.page.height);
    return;
  }
  // From the top of each band.
  for (const DesignCanvas::Place& place : canvas_.places_) {
    const QRectF area = place.area.translated(offset);
    painter.fillRect(QRectF(0, area.top(), kThickness - 1, area.height()), Qt::white);
    // The band's length in millimetres comes back from its pixel height through the current scale.
    Ticks(painter, area.top(), area.top(), area.bottom(),
          report::DesignToMm(area.height() / canvas_.scale()));
  }
}

}  // namespace rotu::designer
