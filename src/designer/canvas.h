#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "designer/document.h"
#include "report/control_painter.h"

class QMimeData;

namespace rotu::designer {

// Clipboard and drag formats inside the designer: a field of the field list, a control kind of
// the palette.
inline constexpr const char* kFieldMimeType = "application/x-rotulan-field";
inline constexpr const char* kPaletteMimeType = "application/x-rotulan-palette";

class Ruler;

// The page at true scale (a millimetre of paper is a millimetre on screen at 100 %, as the
// screen's resolution says), with rulers in millimetres. A list report shows its bands one
// below the other, each under a strip with its name; a label sheet shows the sheet with its
// labels drawn faintly and the first label, where the label is designed. Controls are painted
// by the same code that prints them.
//
// Mouse: a click chooses a control (Shift adds or takes it out), a drag on empty paper draws a
// rubber band, a drag moves the chosen controls, the handles resize them, the lower edge of a
// band resizes the band, a click on a band's strip chooses the band. Keys: arrows move the
// chosen controls a grid step (to the next grid line when snapping), Shift+arrows resize them,
// with Ctrl by one pixel; Tab and Shift+Tab go from control to control; Delete deletes; Ctrl
// with + and - (or the mouse wheel) zooms.
class DesignCanvas : public QAbstractScrollArea {
  Q_OBJECT

 public:
  DesignCanvas(DesignDocument& doc, QWidget* parent);
  ~DesignCanvas() override;

  // 1 is 100 %.
  double zoom() const { return zoom_; }
  void SetZoom(double zoom);
  void ZoomIn();
  void ZoomOut();
  // Screen pixels per design pixel.
  double scale() const;

  bool grid_visible() const { return grid_visible_; }
  void SetGridVisible(bool on);
  bool snap() const { return snap_; }
  void SetSnap(bool on);
  // The grid step in millimetres.
  double grid_mm() const { return grid_mm_; }
  void SetGridStep(double mm);
  // The grid step in design pixels.
  double grid_step() const;

  // The faint outline around every control, so that empty ones can be found.
  bool outlines_visible() const { return outlines_visible_; }
  void SetOutlinesVisible(bool on);

  void SetPictureFolder(const std::string& folder) { paint_.picture_folder = folder; }

  // Where things are in the viewport (for the window and the tests).
  std::optional<QRectF> BandArea(report::BandType type) const;
  QRectF ControlRect(ControlRef ref) const;
  QPointF ViewportPoint(report::BandType type, QPointF design) const;
  // The band under a viewport point and the point in its design pixels.
  std::optional<report::BandType> BandAt(QPointF viewport, QPointF* design) const;

  // Moves or resizes the selection as the keys do (`direction` one of the four arrows).
  void MoveByKey(int dx, int dy, bool one_pixel);
  void ResizeByKey(int dx, int dy, bool one_pixel);

  // The rulers (they follow the canvas).
  Ruler* horizontal_ruler() const { return top_ruler_; }
  Ruler* vertical_ruler() const { return left_ruler_; }

 Q_SIGNALS:
  void ZoomChanged();
  // A control was double-clicked (or Enter pressed on it): its properties are wanted.
  void EditRequested(ControlRef ref);
  // A field or a palette kind was dropped on a band at a design point.
  void Dropped(report::BandType band, QPointF design, const QString& mime, const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  friend class Ruler;

  // A band as the canvas shows it, in content pixels (before scrolling).
  struct Place {
    report::BandType type;
    QRectF caption;  // empty on a label sheet
    QRectF area;
  };
  enum class Drag { kNone, kPending, kMove, kResize, kRubber, kBand };
  // Handles: 0 top left, 1 top, 2 top right, 3 right, 4 bottom right, 5 bottom, 6 bottom left,
  // 7 left.
  static constexpr int kNoHandle = -1;

  void Relayout();
  void UpdateScrollBars();
  QPointF Offset() const;
  QRectF PaperRect() const;  // content pixels
  const Place* PlaceOf(report::BandType type) const;
  QRectF HandleRect(const QRectF& control, int handle) const;
  std::optional<ControlRef> ControlAt(QPointF viewport) const;
  int HandleAt(QPointF viewport, ControlRef* ref) const;
  std::optional<report::BandType> BandEdgeAt(QPointF viewport) const;
  std::optional<report::BandType> CaptionAt(QPointF viewport) const;
  // The geometry a drag gives a selected control now.
  Geometry Dragged(ControlRef ref) const;
  void PaintBand(QPainter& painter, const Place& place, const QRectF& exposed);
  void PaintSelection(QPainter& painter);
  void CycleSelection(bool forward);

  DesignDocument& doc_;
  double zoom_ = 1.0;
  bool grid_visible_ = true;
  bool snap_ = true;
  bool outlines_visible_ = true;
  double grid_mm_ = 1.0;
  report::PictureCache pictures_;
  report::DesignPaint paint_;
  std::vector<Place> places_;
  QSizeF content_;
  Ruler* top_ruler_ = nullptr;
  Ruler* left_ruler_ = nullptr;

  Drag drag_ = Drag::kNone;
  QPointF press_;  // viewport
  QPointF now_;
  ControlRef drag_ref_;
  int drag_handle_ = kNoHandle;
  report::BandType drag_band_ = report::BandType::rbDetail;
  double drag_band_height_ = 0;
  std::vector<ControlRef> rubber_base_;
  // The drag's change of the grabbed control's rectangle, in design pixels, applied to every
  // selected control.
  double dl_ = 0, dt_ = 0, dw_ = 0, dh_ = 0;
};

// A ruler in millimetres along the top or the left of the canvas. The top ruler counts from the
// paper's left edge; the left ruler from the top of each band of a list report, or from the
// sheet's top edge of a label sheet.
class Ruler : public QWidget {
 public:
  Ruler(DesignCanvas& canvas, Qt::Orientation orientation);
  static constexpr int kThickness = 22;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Ticks(QPainter& painter, double origin, double from, double to, double length_mm);
  DesignCanvas& canvas_;
  Qt::Orientation orientation_;
};

}  // namespace rotu::designer
