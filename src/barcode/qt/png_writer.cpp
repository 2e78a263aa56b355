#include "barcode/qt/png_writer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "barcode/qt/painter.h"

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

}  // namespace

GuiScope::GuiScope() {
  if (QGuiApplication::instance() != nullptr) return;
  static char program[] = "rotu";
  static char platform_option[] = "-platform";
  static char platform[] = "offscreen";
  argc_ = 3;
  argv_[0] = program;
  argv_[1] = platform_option;
  argv_[2] = platform;
  argv_[3] = nullptr;
  previous_handler = qInstallMessageHandler(FilterStartupNoise);
  app_ = std::make_unique<QGuiApplication>(argc_, argv_);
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
    const int m = options.margin * options.scale;
    PaintPicture(painter, picture,
                 QRectF(m, m, static_cast<qreal>(picture.width) * options.scale,
                        static_cast<qreal>(picture.height) * options.scale));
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
