#include "report/page_output.h"

#include <unistd.h>

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/tempfile.h"
#include "report/files.h"

#if ROTU_HAVE_CUPS
#include <cups/cups.h>
#endif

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
    if (!RenameOver(temp_, path_, error)) return false;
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
  PngOutput(std::string folder, int dpi, std::string prefix)
      : folder_(std::move(folder)), prefix_(std::move(prefix)), image_(dpi) {}

  // Pages of a run that did not finish are removed: no export is left half made.
  ~PngOutput() override {
    if (finished_) return;
    for (const std::string& file : written_)
      ::unlink(file.c_str());
  }

  QPainter* BeginPage(const PageSetup& page, std::string* error) override {
    return image_.BeginPage(page, error);
  }

  bool EndPage(std::string* error) override {
    if (!image_.EndPage(error)) return false;
    std::string path = folder_;
    if (!path.empty() && path.back() != '/') path += '/';
    path += PngPageName(image_.pages(), prefix_);
    // Each page through a temporary file, so that no half-written image is ever left.
    std::string temp;
    if (!CreateTempBeside(path, &temp, error)) return false;
    const QImage page = image_.TakeImage();
    if (!page.save(ToQString(temp), "PNG")) {
      ::unlink(temp.c_str());
      *error = path + ": cannot write the image";
      return false;
    }
    if (!RenameOver(temp, path, error)) {
      ::unlink(temp.c_str());
      return false;
    }
    written_.push_back(path);
    return true;
  }

  bool Finish(std::string*) override {
    finished_ = true;
    return true;
  }
  double dpi() const override { return image_.dpi(); }
  int pages() const override { return image_.pages(); }

 private:
  std::string folder_;
  std::string prefix_;
  ImageOutput image_;
  std::vector<std::string> written_;
  bool finished_ = false;
};

QPageLayout PrinterPageLayout(const PageSetup& page) {
  return QPageLayout(PageSizeOf(page), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

// The printer's name for CUPS: without the instance after a slash.
std::string QueueName(const QPrinter& printer) {
  return printer.printerName().section(u'/', 0, 0).toStdString();
}

#if ROTU_HAVE_CUPS
// The print engine's property holding the options of the printer dialog's properties page (the
// key Qt's CUPS support gives them).
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Hands a finished job to CUPS with the options the printer is set up with, as Qt's own CUPS
// print engine would at the end of a print.
bool SubmitToCups(QPrinter& printer, const std::string& file, const std::string& title,
                  std::string* error) {
  std::vector<std::pair<std::string, std::string>> options;
  options.emplace_back("media", printer.pageLayout().pageSize().key().toStdString());
  if (printer.copyCount() > 1) {
    options.emplace_back("copies", std::to_string(printer.copyCount()));
    if (printer.collateCopies()) options.emplace_back("Collate", "True");
  }
  switch (printer.duplex()) {
    case QPrinter::DuplexNone:
      options.emplace_back("sides", "one-sided");
      break;
    case QPrinter::DuplexAuto:
    case QPrinter::DuplexLongSide:
      options.emplace_back("sides", "two-sided-long-edge");
      break;
    case QPrinter::DuplexShortSide:
      options.emplace_back("sides", "two-sided-short-edge");
      break;
  }
  if (QPrintEngine* engine = printer.printEngine()) {
    const QStringList dialog_options = engine->property(kCupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < dialog_options.size(); i += 2)
      options.emplace_back(dialog_options[i].toStdString(), dialog_options[i + 1].toStdString());
  }
  std::vector<cups_option_t> list;
  for (auto& [name, value] : options)
    list.push_back({name.data(), value.data()});
  const std::string queue = QueueName(printer);
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), file.c_str(), title.c_str(),
                                 static_cast<int>(list.size()), list.data());
  if (job == 0) {
    *error = "the printer \"" + queue + "\" did not take the job: " + cupsLastErrorString();
    return false;
  }
  return true;
}
#endif

class PrinterOutput : public PageOutput {
 public:
  // A printer of the caller's.
  PrinterOutput(QPrinter& printer, std::string title)
      : title_(std::move(title)), printer_(&printer) {}
  // A printer by name (or to a file), opened at the first page.
  PrinterOutput(std::string name, std::string title, std::string file)
      : name_(std::move(name)), title_(std::move(title)), file_(std::move(file)) {}

  ~PrinterOutput() override {
    if (painter_.isActive()) painter_.end();
    if (!spool_.empty()) ::unlink(spool_.c_str());
    if (printer_ != nullptr && started_) printer_->setOutputFileName(target_);
  }

  QPainter* BeginPage(const PageSetup& page, std::string* error) override {
    if (!started_) return Start(page, error) ? &painter_ : nullptr;
    printer_->setPageLayout(PrinterPageLayout(page));
    if (!printer_->newPage()) {
      *error = "the printer cannot start a new page";
      return nullptr;
    }
    return &painter_;
  }

  bool EndPage(std::string*) override {
    ++pages_;
    return true;
  }

  bool Finish(std::string* error) override {
    if (!started_) return true;
    if (painter_.isActive() && !painter_.end()) {
      *error = "the print job could not be completed";
      return false;
    }
    if (spool_.empty()) return true;  // painted straight onto the printer
    std::string spool;
    std::swap(spool, spool_);
    bool done = false;
    if (!target_.isEmpty()) {
      // Printing to a file: the file appears once complete.
      done = RenameOver(spool, target_.toStdString(), error);
    } else {
#if ROTU_HAVE_CUPS
      done = SubmitToCups(*printer_, spool, title_, error);
#endif
    }
    if (!done) ::unlink(spool.c_str());
    // The spool file of a job CUPS took is CUPS's copy now; ours goes.
    if (done && target_.isEmpty()) ::unlink(spool.c_str());
    return done;
  }

  double dpi() const override {
    return printer_ != nullptr ? printer_->resolution() : 0;
  }
  int pages() const override {
    return pages_;
  }

 private:
  bool Start(const PageSetup& page, std::string* error) {
    if (printer_ == nullptr) {
      if (file_.empty()) {
        owned_ = OpenPrinter(name_, error);
        if (owned_ == nullptr) return false;
      } else {
        owned_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        owned_->setOutputFormat(QPrinter::PdfFormat);
        owned_->setOutputFileName(ToQString(file_));
      }
      printer_ = owned_.get();
    }
    started_ = true;
    // The pages go to a spool file first: the job is handed on only once complete, so that a
    // print cancelled half way prints nothing.
    target_ = printer_->outputFileName();
    std::string spool;
    if (!target_.isEmpty()) {
      if (!CreateTempBeside(target_.toStdString(), &spool, error)) return false;
    } else {
#if ROTU_HAVE_CUPS
      if (!CreateTempBeside(platform::TempDirectory() + "/job", &spool, error)) return false;
#endif
    }
    spool_ = spool;
    // A spool name without ".pdf" keeps the printer's own engine, which knows its paper.
    if (!spool_.empty()) printer_->setOutputFileName(ToQString(spool_));
    printer_->setFullPage(true);
    printer_->setPageLayout(PrinterPageLayout(page));
    printer_->setDocName(ToQString(title_));
    if (!painter_.begin(printer_)) {
      const QString name = printer_->printerName();
      *error = "the printer " +
               (target_.isEmpty() ? "\"" + name.toStdString() + "\"" : target_.toStdString()) +
               " cannot be used";
      return false;
    }
    return true;
  }

  std::string name_;
  std::string title_;
  std::string file_;
  std::unique_ptr<QPrinter> owned_;
  QPrinter* printer_ = nullptr;
  bool started_ = false;
  QString target_;     // the file the printer prints to, when it prints to a file
  std::string spool_;  // the job while it is painted
  QPainter painter_;
  int pages_ = 0;
};

bool Near(double a, double b) {
  return std::abs(a - b) <= 1.0;
}

bool SameSize(const QSizeF& paper, const PageSetup& page) {
  return Near(paper.width(), page.width) && Near(paper.height(), page.height);
}

}  // namespace

std::string PngPageName(int number, const std::string& prefix) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d.png", number);
  return prefix + buf;
}

QPainter* ImageOutput::BeginPage(const PageSetup& page, std::string* error) {
  const double width = std::round(page.width / kMmPerInch * dpi_);
  const double height = std::round(page.height / kMmPerInch * dpi_);
  if (width < 1 || height < 1 || (window_.isNull() && width * height > kMaxPagePixels)) {
    *error = "a page of " + std::to_string(static_cast<long long>(width)) + " x " +
             std::to_string(static_cast<long long>(height)) +
             " pixels is too large for an image; choose fewer dots per inch";
    return nullptr;
  }
  const QRect page_rect(0, 0, static_cast<int>(width), static_cast<int>(height));
  const QRect part = window_.isNull() ? page_rect : window_.intersected(page_rect);
  image_ = QImage(std::max(part.width(), 1), std::max(part.height(), 1), QImage::Format_RGB32);
  if (image_.isNull()) {
    *error = "out of memory for a page image";
    return nullptr;
  }
  image_.fill(Qt::white);
  const int dots_per_metre = static_cast<int>(std::lround(dpi_ / 0.0254));
  image_.setDotsPerMeterX(dots_per_metre);
  image_.setDotsPerMeterY(dots_per_metre);
  painter_.begin(&image_);
  painter_.translate(-part.topLeft());
  return &painter_;
}

bool ImageOutput::EndPage(std::string*) {
  painter_.end();
  ++pages_;
  return true;
}

std::unique_ptr<PageOutput> MakePdfOutput(const std::string& path, const std::string& title,
                                          int dpi) {
  return std::make_unique<PdfOutput>(path, title, dpi);
}

std::unique_ptr<PageOutput> MakePngOutput(const std::string& folder, int dpi,
                                          const std::string& prefix) {
  return std::make_unique<PngOutput>(folder, dpi, prefix);
}

std::unique_ptr<QPrinter> OpenPrinter(const std::string& printer_name, std::string* error) {
  const QPrinterInfo info = printer_name.empty()
                                ? QPrinterInfo::defaultPrinter()
                                : QPrinterInfo::printerInfo(ToQString(printer_name));
  if (info.isNull()) {
    *error = printer_name.empty() ? "no default printer is set up on this machine"
                                  : "there is no printer named \"" + printer_name + "\"";
    return nullptr;
  }
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  printer->setCopyCount(1);
  return printer;
}

std::unique_ptr<PageOutput> MakePrinterOutput(QPrinter& printer, const std::string& title) {
  return std::make_unique<PrinterOutput>(printer, title);
}

std::unique_ptr<PageOutput> MakePrinterOutput(const std::string& printer_name,
                                              const std::string& title, const std::string& file) {
  return std::make_unique<PrinterOutput>(printer_name, title, file);
}

PaperCheck CheckPaper(QPrinter& printer, const PageSetup& page) {
  PaperCheck check;
  check.printer = printer.printerName().toStdString();
  if (!printer.outputFileName().isEmpty() || printer.outputFormat() == QPrinter::PdfFormat) {
    return check;  // a file takes pages of any size
  }
  // The paper the printer would use for the page: its own size when the printer has it or
  // takes any size, otherwise the paper it keeps.
  printer.setFullPage(true);
  printer.setPageLayout(PrinterPageLayout(page));
  QPageSize used = printer.pageLayout().pageSize();
  if (SameSize(used.size(QPageSize::Millimeter), page)) {
    // The paper the printer holds by default.
    const QPrinterInfo info(printer);
    const QPageSize loaded = info.isNull() ? QPageSize() : info.defaultPageSize();
    if (!loaded.isValid() || SameSize(loaded.size(QPageSize::Millimeter), page)) return check;
    used = loaded;
  }
  check.matches = false;
  check.paper = used.name().toStdString();
  check.paper_width = used.size(QPageSize::Millimeter).width();
  check.paper_height = used.size(QPageSize::Millimeter).height();
  return check;
}

}  // namespace rotu::report
