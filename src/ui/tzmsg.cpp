/*
 * Implements the yellow message window and its progress variant. TTzMsg::ShowText keeps the last
 * non-empty text and switches the window flags whenever the presence of a caption changes. It then
 * grows the remembered size to fit, recentres, shows the window, and processes pending non-input
 * events so the text appears while long work runs. TTzProgress100 gives an engine::Progress100 a
 * BarView, and each Step's bar text comes back through that view to ShowText.
 */
#include "ui/tzmsg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "ui/widgets.h"

namespace rotu::ui {
namespace {

// The engine's bar, shown in the window that owns it.
class BarView : public engine::ProgressView {
 public:
  explicit BarView(TTzMsg* window) : window_(window) {}
  // Converts the engine's text to a QString and hands it to the owning window.
  void ShowText(const std::string& text) override { window_->ShowText(Q(text)); }

 private:
  TTzMsg* window_;
};

}  // namespace

TTzMsg::TTzMsg(QWidget* owner, const QString& caption)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      remembered_(QApplication::activeWindow()) {
  setObjectName(QStringLiteral("TTzMsg"));
  setWindowTitle(caption);
  setAutoFillBackground(true);
  QPalette yellow = palette();
  yellow.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0x00));
  yellow.setColor(QPalette::WindowText, Qt::black);
  setPalette(yellow);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  outer_ = new QFrame(this);
  outer_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  outer_->setLineWidth(2);
  auto* inner = new QVBoxLayout(outer_);
  inner->setContentsMargins(2, 2, 2, 2);
  text_panel_ = new QLabel(outer_);
  text_panel_->setObjectName(QStringLiteral("text_panel"));
  text_panel_->setFrameStyle(QFrame::Box | QFrame::Plain);
  text_panel_->setLineWidth(1);
  text_panel_->setAlignment(Qt::AlignCenter);
  inner->addWidget(text_panel_);
  layout->addWidget(outer_);
  // size_ starts at zero, so the first ShowText always grows and places the window.
  resize(0, 0);
}

void TTzMsg::ShowText(const QString& text) {
  // Empty text keeps the previous text and only re-lays out and repaints it.
  if (!text.isEmpty()) text_ = text;
  const QFontMetrics metrics(font());
  const QRect extent = metrics.boundingRect(QRect(), Qt::AlignCenter, text_);
  const bool bordered = !windowTitle().isEmpty();
  int caption_height = 0;
  int caption_width = 0;
  if (bordered) {
    caption_height = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    caption_width = QFontMetrics(QApplication::font()).horizontalAdvance(windowTitle());
  }
  // The first call always sets the flags, because shown_once_ is false. setWindowFlags hides a
  // visible widget, which is why a border change also enters the resize branch that calls show().
  const bool border_changed = bordered != bordered_ || !shown_once_;
  if (border_changed) {
    bordered_ = bordered;
    // The border is the window system's: a dialog frame for a caption, none without.
    setWindowFlags(bordered ? (Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowStaysOnTopHint)
                            : (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    outer_->setFrameStyle(bordered ? QFrame::NoFrame : (QFrame::Panel | QFrame::Raised));
  }
  // Example: text 200x16 with no caption gives 230x46. A caption wider than the text sets the
  // width instead.
  const QSize needed(std::max(extent.width() + 30, caption_width),
                     extent.height() + 30 + caption_height);
  if (needed.width() > size_.width() || needed.height() > size_.height() || border_changed) {
    // expandedTo keeps the larger value in each dimension, so the window never shrinks.
    size_ = size_.expandedTo(needed);
    // The window system adds the title bar around the client area.
    const QSize client(size_.width(), size_.height() - caption_height);
    setFixedSize(client);
    QRect over;
    if (remembered_ != nullptr) {
      over = remembered_->frameGeometry();
    } else if (const QScreen* screen = QApplication::primaryScreen()) {
      over = screen->availableGeometry();
    }
    move(over.left() + (over.width() - size_.width()) / 2,
         over.top() + (over.height() - size_.height()) / 2);
    show();
    shown_once_ = true;
  }
  text_panel_->setText(text_);
  text_panel_->repaint();
  // Lets the paint happen now while keeping user clicks and keys out during the work.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TTzProgress100::TTzProgress100(QWidget* owner, const QString& caption)
    : TTzMsg(owner, caption), progress_(std::make_unique<BarView>(this)) {
  setObjectName(QStringLiteral("TTzProgress100"));
}

void TTzProgress100::Step() {
  progress_.Step();
}

}  // namespace rotu::ui
