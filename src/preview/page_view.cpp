/*
 * Shows report pages one below the other in a scroll area. A page's pixel size comes from its
 * millimetres, the screen's logical DPI and factor_, and the scroll range covers every page known
 * so far. Scrolling recomputes current_ from the position, except while GoToPage sets it directly.
 * Painting renders each visible page through report::ImageOutput, either caching whole pages in
 * kept_ (trimmed around current_) or, for pages too large, rendering only the part on screen.
 * Failures are remembered per page in failed_ so those pages are not painted again.
 */
#include "preview/page_view.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "report/page_output.h"
#include "report/renderer.h"

namespace rotu::preview {
namespace {

// The zoom steps of Zoom in and Zoom out.
constexpr std::array<double, 14> kSteps = {0.1,  0.25, 0.33, 0.5, 0.67, 0.75, 1.0,
                                           1.25, 1.5,  2.0,  3.0, 4.0,  6.0,  8.0};
constexpr double kMinFactor = 0.05;
constexpr double kMaxFactor = 8.0;

}  // namespace

PageView::PageView(report::ReportPages& pages, QWidget* parent)
    : QAbstractScrollArea(parent), pages_(pages), page_(pages.layout().page) {
  setObjectName(QStringLiteral("paginas"));
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAccessibleName(QStringLiteral("Páginas del reporte"));
  UpdateScrollBars();
}

double PageView::PageWidth() const {
  return page_.width / report::kMmPerInch * logicalDpiX() * factor_;
}

double PageView::PageHeight() const {
  return page_.height / report::kMmPerInch * logicalDpiY() * factor_;
}

double PageView::FitFactor(Zoom zoom) const {
  const double width = page_.width / report::kMmPerInch * logicalDpiX();
  const double height = page_.height / report::kMmPerInch * logicalDpiY();
  // A gap is left on each side; a viewport 824 pixels wide and a page 800 pixels wide at factor 1
  // give (824 - 24) / 800 = 1.
  const double across = (viewport()->width() - 2.0 * kGap) / width;
  const double down = (viewport()->height() - 2.0 * kGap) / height;
  const double fit = zoom == Zoom::kFitWidth ? across : std::min(across, down);
  return std::clamp(fit, kMinFactor, kMaxFactor);
}

void PageView::SetZoom(Zoom zoom, double factor) {
  zoom_ = zoom;
  if (zoom == Zoom::kFactor) factor_ = std::clamp(factor, kMinFactor, kMaxFactor);
  UpdateFactor();
}

void PageView::ZoomIn() {
  // The 1.001 margin skips a step equal to the present factor, so from 1.0 the next is 1.25. From
  // 8.0 nothing is larger, and the factor stays at kMaxFactor.
  const auto next = std::upper_bound(kSteps.begin(), kSteps.end(), factor_ * 1.001);
  SetZoom(Zoom::kFactor, next == kSteps.end() ? kMaxFactor : *next);
}

void PageView::ZoomOut() {
  const auto below = std::lower_bound(kSteps.begin(), kSteps.end(), factor_ * 0.999);
  // The step before the first one not below factor * 0.999 is the next smaller one, so from 1.0
  // the factor goes to 0.75. From 0.1 there is none before it, and the factor stays at 0.1.
  SetZoom(Zoom::kFactor, below == kSteps.begin() ? kSteps.front() : *(below - 1));
}

void PageView::UpdateFactor() {
  // The page is saved before the ranges change, because a new range can move the scroll position,
  // and scrollContentsBy would then set current_ to another page.
  const int page = current_;
  if (zoom_ != Zoom::kFactor) factor_ = FitFactor(zoom_);
  // Pages painted at another zoom are no use any more.
  kept_.clear();
  UpdateScrollBars();
  // The same page stays at the top.
  GoToPage(page);
  viewport()->update();
  Q_EMIT ZoomChanged();
}

void PageView::UpdateScrollBars() {
  const int count = std::max(pages_.page_count(), 1);
  // Each page takes a Stride (its height plus one gap), with one more gap above the first. At
  // least one page is counted, so an empty report still has a page's height.
  const double height = kGap + count * Stride();
  const double width = PageWidth() + 2.0 * kGap;
  verticalScrollBar()->setRange(
      0, std::max(0, static_cast<int>(std::ceil(height)) - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(std::max(20, viewport()->height() / 20));
  horizontalScrollBar()->setRange(
      0, std::max(0, static_cast<int>(std::ceil(width)) - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(20);
}

void PageView::PagesChanged() {
  UpdateScrollBars();
  viewport()->update();
}

void PageView::GoToPage(int index) {
  index = std::max(index, 0);
  // Layout happens only when the page lies beyond those known and the report is not complete.
  // LayOut(50, ...) repeats until the page exists, the report completes, or a call fails.
  if (index >= pages_.page_count() && !pages_.complete()) {
    // The pages up to it are laid out first.
    std::string error;
    while (!pages_.complete() && pages_.page_count() <= index) {
      if (!pages_.LayOut(50, &error)) {
        failure_ = QString::fromStdString(error);
        Q_EMIT PaintFailed(failure_);
        break;
      }
    }
    UpdateScrollBars();
  }
  index = std::min(index, std::max(pages_.page_count() - 1, 0));
  // The flag stops scrollContentsBy from deriving current_ from the scroll position while this
  // call sets the page itself.
  scrolling_to_page_ = true;
  verticalScrollBar()->setValue(static_cast<int>(std::lround(index * Stride())));
  scrolling_to_page_ = false;
  SetCurrent(index);
  viewport()->update();
}

int PageView::PageAtTop() const {
  // The page that fills most of the top of the view: the one whose lower half is still on it.
  const double top = verticalScrollBar()->value();
  // Adding half a page height moves to the next page once its upper half has scrolled off. With
  // page height 988 and Stride 1000, top 500 gives floor(994 / 1000) = 0 and top 520 gives 1.
  const int index = static_cast<int>(std::floor((top + PageHeight() / 2) / Stride()));
  return std::clamp(index, 0, std::max(pages_.page_count() - 1, 0));
}

void PageView::SetCurrent(int index) {
  if (index == current_) return;
  current_ = index;
  Q_EMIT CurrentPageChanged(index);
}

void PageView::scrollContentsBy(int, int) {
  if (!scrolling_to_page_) SetCurrent(PageAtTop());
  viewport()->update();
}

const QImage* PageView::PageImage(int index) {
  // The resolution is counted in device pixels, so high-DPI screens get sharp images; any change
  // of zoom or pixel ratio empties the cache.
  const double dpi = logicalDpiX() * factor_ * devicePixelRatioF();
  if (dpi != kept_dpi_) {
    kept_.clear();
    kept_dpi_ = dpi;
  }
  if (const auto it = kept_.find(index); it != kept_.end()) return &it->second;
  if (failed_.count(index) > 0) return nullptr;
  report::ImageOutput output(dpi);
  std::string error;
  if (!pages_.PaintPage(index, output, &error)) {
    Fail(index, error);
    return nullptr;
  }
  QImage image = output.TakeImage();
  image.setDevicePixelRatio(devicePixelRatioF());
  // The returned pointer stays valid until this entry leaves kept_, through Forget or a clear.
  return &(kept_[index] = std::move(image));
}

bool PageView::PagesTooLarge() const {
  const double ratio = devicePixelRatioF();
  // The comparison is in device pixels. At ratio 2, a page 2000 by 2900 logical pixels is 4000 ×
  // 5800 = 23.2 million and is painted in parts.
  return PageWidth() * ratio * PageHeight() * ratio > kMaxKeptPixels;
}

QImage PageView::PagePart(int index, const QRect& window) {
  if (failed_.count(index) > 0) return QImage();
  const double ratio = devicePixelRatioF();
  report::ImageOutput output(logicalDpiX() * factor_ * ratio, window);
  std::string error;
  if (!pages_.PaintPage(index, output, &error)) {
    Fail(index, error);
    return QImage();
  }
  QImage image = output.TakeImage();
  image.setDevicePixelRatio(ratio);
  return image;
}

void PageView::Fail(int index, const std::string& error) {
  const QString reason = QString::fromStdString(error);
  failed_[index] = reason;
  // Every failed page is recorded, but the signal goes out only when the reason differs from the
  // last one, so many pages failing alike signal once.
  if (reason != failure_) {
    failure_ = reason;
    Q_EMIT PaintFailed(reason);
  }
}

void PageView::Forget(int keep_around) {
  // The pages farthest from the one on screen go first.
  while (static_cast<int>(kept_.size()) > kKeep) {
    auto farthest = kept_.begin();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      // Only a strictly larger distance replaces the candidate, so among equally far pages the
      // lowest index is dropped.
      if (std::abs(it->first - keep_around) > std::abs(farthest->first - keep_around)) {
        farthest = it;
      }
    }
    kept_.erase(farthest);
  }
}

void PageView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), QColor(0x8a, 0x93, 0x9c));  // the desk
  const double width = PageWidth();
  const double height = PageHeight();
  // Pages narrower than the viewport are centred; wider ones start kGap in and shift with the
  // horizontal scroll bar.
  const double left =
      std::max<double>(kGap, (viewport()->width() - width) / 2) - horizontalScrollBar()->value();
  const double top = verticalScrollBar()->value();
  const int count = pages_.page_count();
  const QRect dirty = event->rect();
  // first and last bound the pages that can touch the dirty rectangle, so a long report costs only
  // the visible pages. With no pages last is -1, and only the desk is drawn.
  const int first =
      std::max(0, static_cast<int>(std::floor((top + dirty.top() - kGap) / Stride())));
  const int last = std::min(count - 1, static_cast<int>((top + dirty.bottom()) / Stride()));
  for (int index = first; index <= last; ++index) {
    const QRectF sheet(left, kGap + index * Stride() - top, width, height);
    if (!sheet.intersects(dirty)) continue;
    painter.fillRect(sheet.translated(3, 3), QColor(0x4a, 0x50, 0x58));
    painter.fillRect(sheet, Qt::white);
    if (PagesTooLarge()) {
      // Only what shows of the page, from the whole device pixel it starts on.
      const double ratio = devicePixelRatioF();
      const QRectF shown = sheet.intersected(QRectF(dirty));
      const QRect window =
          QRectF((shown.topLeft() - sheet.topLeft()) * ratio, shown.size() * ratio).toAlignedRect();
      const QImage image = PagePart(index, window);
      if (!image.isNull())
        painter.drawImage(sheet.topLeft() + QPointF(window.topLeft()) / ratio, image);
    } else if (const QImage* image = PageImage(index)) {
      painter.drawImage(sheet.topLeft(), *image);
    }
    if (const auto it = failed_.find(index); it != failed_.end()) {
      painter.setPen(QColor(0xC0, 0x00, 0x00));
      painter.drawText(sheet.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                       QStringLiteral("No se puede mostrar esta página:\n") + it->second);
    }
  }
  // The cache is trimmed only after every visible page is drawn, keeping the kKeep pages nearest
  // current_.
  Forget(current_);
}

void PageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A fitting zoom is recomputed only when the size really changes its factor; otherwise only the
  // scroll ranges follow the new size.
  if (zoom_ != Zoom::kFactor) {
    const double fit = FitFactor(zoom_);
    if (std::abs(fit - factor_) > 1e-6) {
      UpdateFactor();
      return;
    }
  }
  UpdateScrollBars();
}

void PageView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // One wheel notch is 120 units. A smaller delta rounds to zero steps and does nothing, and a
    // negative count zooms out.
    const int steps = event->angleDelta().y() / 120;
    for (int i = 0; i < steps; ++i)
      ZoomIn();
    for (int i = 0; i > steps; --i)
      ZoomOut();
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

void PageView::keyPressEvent(QKeyEvent* event) {
  const bool control = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_PageDown:
      GoToPage(current_ + 1);
      return;
    case Qt::Key_PageUp:
      GoToPage(current_ - 1);
      return;
    case Qt::Key_Home:
      GoToPage(0);
      return;
    case Qt::Key_End:
      // The largest int lays out the whole report in GoToPage, which then clamps to the last page.
      GoToPage(std::numeric_limits<int>::max());
      return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      if (control) {
        ZoomIn();
        return;
      }
      break;
    case Qt::Key_Minus:
      if (control) {
        ZoomOut();
        return;
      }
      break;
    case Qt::Key_0:
      if (control) {
        SetZoom(Zoom::kFactor, 1.0);
        return;
      }
      break;
    default:
      break;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace rotu::preview
