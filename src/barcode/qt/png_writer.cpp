#include "barcode/qt/png_writer.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace rotu::barcode {
namespace {

// Larger images are refused rather than attempted: 64 megapixels is far beyond any label.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// The offscreen platform warns on start-up that a headless session has no XDG_RUNTIME_DIR. That
// is expected for a command-line tool and says nothing about the image, so it is not passed on;
// every other message goes to the handler that was installed before.
QtMessageHandler previous_handler = nullptr;

void FilterStartupNoise(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) {
    return;
  }
  if (previous_handler != nullptr) {
    previous_handler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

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

GuiScope::GuiScope() {
  if (QGuiApplication::instance() != nullptr) return;
  // QGuiApplication keeps references to argc and argv for its whole life.
  static int argc = 3;
  static char arg0[] = "rotu";
  static char arg1[] = "-platform";
  static char arg2[] = "offscreen";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  previous_handler = qInstallMessageHandler(FilterStartupNoise);
  app_ = std::make_unique<QGuiApplication>(argc, argv);
}

GuiScope::~GuiScope() {
  if (app_ == nullptr) return;
  app_.reset();
  qInstallMessageHandler(previous_handler);
}

bool PictureToPng(const Picture& picture, const ImageOptions& options, std::string* png,
                  std::string* error) {
  const long long width =
      (static_cast<long long>(picture.width) + 2LL * options.margin) * options.scale;
  const long long height =
      (static_cast<long long>(picture.height) + 2LL * options.margin) * options.scale;
  if (width <= 0 || height <= 0 || options.scale <= 0 || options.margin < 0) {
    *error = "the picture is empty";
    return false;
  }
  if (width * height > kMaxPixels) {
    *error = "the image would be " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, more than " + std::to_string(kMaxPixels) + " in all";
    return false;
  }
  QImage image(static_cast<int>(width), static_cast<int>(height),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) {
    *error = "out of memory for the image";
    return false;
  }
  image.fill(options.background ? ToQColor(*options.background) : QColor(Qt::transparent));
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(options.scale, options.scale);
    painter.translate(options.margin, options.margin);
    PainterRenderer renderer(painter);
    Play(picture, renderer);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    *error = "the PNG encoder failed";
    return false;
  }
  png->assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

}  // namespace rotu::barcode
