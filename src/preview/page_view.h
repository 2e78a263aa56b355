#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>
#include <map>
#include <string>

#include "report/layout.h"

namespace rotu::report {
class ReportPages;
}

namespace rotu::preview {

// The pages of a report one below the other on a grey desk, at a zoom. Only the pages on screen
// are painted, each from the report when it first shows (the report lays out the pages before it
// as needed); a few painted pages are kept for flipping back and forth, the rest are dropped.
//
// Keys: Page Up and Page Down go to the previous and next page, Home and End to the first and the
// last; Ctrl with + and - (or the mouse wheel) zooms in and out, Ctrl+0 shows the actual size.
class PageView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum class Zoom { kFitPage, kFitWidth, kFactor };

  // REQUIRES: `pages` is open and outlives the view.
  PageView(report::ReportPages& pages, QWidget* parent);

  // The zoom as a factor of the actual size (1: 100 %, a millimetre on paper is one on screen as
  // the screen's resolution says).
  double factor() const { return factor_; }
  Zoom zoom() const { return zoom_; }
  void SetZoom(Zoom zoom, double factor = 1.0);
  void ZoomIn();
  void ZoomOut();

  // The page at the top of the view, from 0.
  int current_page() const { return current_; }
  // Scrolls page `index` to the top (laying out the report up to it first); a page past the end
  // goes to the last page.
  void GoToPage(int index);
  // The report knows more pages than before: the view's height follows.
  void PagesChanged();

  // The pages kept painted (for the tests: few, whatever the report's length).
  int kept_pages() const { return static_cast<int>(kept_.size()); }
  // The reason the last page that could not be painted failed ("" when none did).
  const QString& failure() const { return failure_; }

 Q_SIGNALS:
  void CurrentPageChanged(int index);
  void ZoomChanged();
  // A page could not be painted (once per reason).
  void PaintFailed(const QString& reason);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The page's size on screen, in device-independent pixels.
  double PageWidth() const;
  double PageHeight() const;
  double Stride() const { return PageHeight() + kGap; }
  // The factor a fitting zoom gives at the view's size.
  double FitFactor(Zoom zoom) const;
  void UpdateFactor();
  void UpdateScrollBars();
  // The page's picture at the present zoom, painted now when it is not kept.
  const QImage* PageImage(int index);
  // The part `window` (device pixels from the page's corner) of a page too large to be kept
  // whole at the present zoom, painted now; a null image when it fails.
  QImage PagePart(int index, const QRect& window);
  // Whether a whole page at the present zoom is too large to keep.
  bool PagesTooLarge() const;
  void Fail(int index, const std::string& error);
  void Forget(int keep_around);
  // The page at the top of the view, from the scroll position.
  int PageAtTop() const;
  void SetCurrent(int index);

  static constexpr int kGap = 12;
  static constexpr int kKeep = 6;
  // Larger pages (at 800 % an A4 page has 57 million) are painted a screen at a time.
  static constexpr double kMaxKeptPixels = 16.0 * 1024 * 1024;

  report::ReportPages& pages_;
  report::PageSetup page_;
  Zoom zoom_ = Zoom::kFitPage;
  double factor_ = 1.0;
  int current_ = 0;
  bool scrolling_to_page_ = false;
  std::map<int, QImage> kept_;  // painted pages by index, at kept_dpi_
  double kept_dpi_ = 0;
  std::map<int, QString> failed_;  // pages that could not be painted
  QString failure_;
};

}  // namespace rotu::preview
