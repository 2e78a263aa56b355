#include "report/page_output.h"

#include <unistd.h>

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "report/files.h"

namespace rotu::report {
namespace {

QString ToQString(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QPageSize PageSizeOf(const PageSetup& page) {
  return QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter, QString(),
                   QPageSize::ExactMatch);
}

class PdfOutput : public PageOutput {
 public:
  PdfOutput(std::string path, std::string title, int dpi)
      : path_(std::move(path)), title_(std::move(title)), dpi_(dpi) {}

  ~PdfOutput() override {
    if (painter_.isActive()) painter_.end();
    writer_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  QPainter* BeginPage(const PageSetup& page, std::string* error) override {
    if (writer_ == nullptr) {
      // The pages go to a temporary file beside the target, which becomes the target only when
      // the document is complete: a failed run leaves no half-written PDF.
      if (!CreateTempBeside(path_, &temp_, error)) return nullptr;
      writer_ = std::make_unique<QPdfWriter>(ToQString(temp_));
      writer_->setResolution(dpi_);
      writer_->setCreator(QStringLiteral("ROTULAN"));
      writer_->setTitle(ToQString(title_));
      writer_->setPageLayout(QPageLayout(PageSizeOf(page), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
      if (!painter_.begin(writer_.get())) {
        *error = path_ + ": cannot write the PDF";
        return nullptr;
      }
    } else {
      writer_->setPageLayout(QPageLayout(PageSizeOf(page), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
      if (!writer_->newPage()) {
        *error = path_ + ": cannot start a new page";
        return nullptr;
      }
    }
    return &painter_;
  }

  bool EndPage(std::string*) override {
    ++pages_;
    return true;
  }

  bool Finish(std::string* error) override {
    if (writer_ == nullptr) return true;
    if (painter_.isActive() && !painter_.end()) {
      *error = path_ + ": cannot complete the PDF";
      return false;
    }
    writer_.reset();
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
      *error = path_ + ": cannot write: " + std::strerror(errno);
      return false;
    }
    temp_.clear();
    return true;
  }

  double dpi() const override { return dpi_; }
  int pages() const override { return pages_; }

 private:
  std::string path_;
  std::string title_;
  int dpi_;
  std::string temp_;
  std::unique_ptr<QPdfWriter> writer_;
  QPainter painter_;
  int pages_ = 0;
};

// Larger pages are refused: 256 megapixels is an A4 page at well over 1,200 dpi.
constexpr double kMaxPagePixels = 256.0 * 1024 * 1024;

class PngOutput : public PageOutput {
 public:
  PngOutput(std::string folder, int dpi) : folder_(std::move(folder)), dpi_(dpi) {}

  QPainter* BeginPage(const PageSetup& page, std::string* error) override {
    const double width = std::round(page.width / kMmPerInch * dpi_);
    const double height = std::round(page.height / kMmPerInch * dpi_);
    if (width < 1 || height < 1 || width * height > kMaxPagePixels) {
      *error = "a page of " + std::to_string(static_cast<long long>(width)) + " x " +
               std::to_string(static_cast<long long>(height)) +
               " pixels is too large for an image; choose fewer dots per inch";
      return nullptr;
    }
    image_ = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image_.isNull()) {
      *error = "out of memory for a page image";
      return nullptr;
    }
    image_.fill(Qt::white);
    const int dots_per_metre = static_cast<int>(std::lround(dpi_ / 0.0254));
    image_.setDotsPerMeterX(dots_per_metre);
    image_.setDotsPerMeterY(dots_per_metre);
    painter_.begin(&image_);
    return &painter_;
  }

  bool EndPage(std::string* error) override {
    painter_.end();
    ++pages_;
    std::string path = folder_;
    if (!path.empty() && path.back() != '/') path += '/';
    path += PngPageName(pages_);
    const bool saved = image_.save(ToQString(path), "PNG");
    image_ = QImage();
    if (!saved) {
      *error = path + ": cannot write the image";
      return false;
    }
    return true;
  }

  bool Finish(std::string*) override { return true; }
  double dpi() const override { return dpi_; }
  int pages() const override { return pages_; }

 private:
  std::string folder_;
  int dpi_;
  QImage image_;
  QPainter painter_;
  int pages_ = 0;
};

class PrinterOutput : public PageOutput {
 public:
  PrinterOutput(std::string name, std::string title, std::string file)
      : name_(std::move(name)), title_(std::move(title)), file_(std::move(file)) {}

  ~PrinterOutput() override {
    if (painter_.isActive()) painter_.end();
  }

  QPainter* BeginPage(const PageSetup& page, std::string* error) override {
    const QPageLayout layout(PageSizeOf(page), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                             QPageLayout::Millimeter);
    if (printer_ == nullptr) {
      printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
      if (!file_.empty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(ToQString(file_));
      } else {
        const QPrinterInfo info = name_.empty() ? QPrinterInfo::defaultPrinter()
                                                : QPrinterInfo::printerInfo(ToQString(name_));
        if (info.isNull()) {
          *error = name_.empty() ? "no default printer is set up on this machine"
                                 : "there is no printer named \"" + name_ + "\"";
          return nullptr;
        }
        printer_->setPrinterName(info.printerName());
      }
      printer_->setFullPage(true);
      printer_->setPageLayout(layout);
      printer_->setCopyCount(1);
      printer_->setDocName(ToQString(title_));
      if (!painter_.begin(printer_.get())) {
        *error = "the printer " + (file_.empty() ? "\"" + name_ + "\"" : file_) + " cannot be used";
        return nullptr;
      }
    } else {
      printer_->setPageLayout(layout);
      if (!printer_->newPage()) {
        *error = "the printer cannot start a new page";
        return nullptr;
      }
    }
    return &painter_;
  }

  bool EndPage(std::string*) override {
    ++pages_;
    return true;
  }

  bool Finish(std::string* error) override {
    if (painter_.isActive() && !painter_.end()) {
      *error = "the print job could not be completed";
      return false;
    }
    return true;
  }

  double dpi() const override { return printer_ ? printer_->resolution() : 0; }
  int pages() const override { return pages_; }

 private:
  std::string name_;
  std::string title_;
  std::string file_;
  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  int pages_ = 0;
};

}  // namespace

std::string PngPageName(int number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "page-%04d.png", number);
  return buf;
}

std::unique_ptr<PageOutput> MakePdfOutput(const std::string& path, const std::string& title,
                                          int dpi) {
  return std::make_unique<PdfOutput>(path, title, dpi);
}

std::unique_ptr<PageOutput> MakePngOutput(const std::string& folder, int dpi) {
  return std::make_unique<PngOutput>(folder, dpi);
}

std::unique_ptr<PageOutput> MakePrinterOutput(const std::string& printer_name,
                                              const std::string& title, const std::string& file) {
  return std::make_unique<PrinterOutput>(printer_name, title, file);
}

}  // namespace rotu::report
