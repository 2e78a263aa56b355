#pragma once

// Where rendered pages go: a PDF file, one PNG file per page, an image in memory or a printer.
// Pages are painted one at a time and handed on as soon as they are finished, so a long run keeps
// one page in memory. Nothing is created until the first page begins: a report that prints
// nothing leaves no file and sends no job. An output destroyed before Finish leaves nothing
// either: no half-written file, no job (a cancelled or failed print).

#include <QImage>
#include <QPainter>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

#include "report/layout.h"

class QPrinter;

namespace rotu::report {

class PageOutput {
 public:
  virtual ~PageOutput() = default;
  // Starts a page of `page`'s size; the painter works in device pixels from the paper's top left
  // corner, dpi() per inch. Null with a reason on failure.
  virtual QPainter* BeginPage(const PageSetup& page, std::string* error) = 0;
  virtual bool EndPage(std::string* error) = 0;
  // Completes the output (the PDF file, the print job). Called once, after the last page.
  virtual bool Finish(std::string* error) = 0;
  virtual double dpi() const = 0;
  // Pages finished so far.
  virtual int pages() const = 0;
};

// A PDF file of pages the size of the layout's page, without printer margins.
std::unique_ptr<PageOutput> MakePdfOutput(const std::string& path, const std::string& title,
                                          int dpi = 1200);

// PNG files `prefix` + "0001.png", `prefix` + "0002.png", ... in `folder` (which must exist),
// white background, `dpi` pixels per inch.
std::unique_ptr<PageOutput> MakePngOutput(const std::string& folder, int dpi,
                                          const std::string& prefix = "page-");
// The file name of page `number` (from 1) of a PNG output.
std::string PngPageName(int number, const std::string& prefix = "page-");

// The page last painted, as an image of `dpi` pixels per inch on a white background: the whole
// page, or only the part of it inside `window` (pixels from the page's top left corner), so that
// a page seen closely up costs no more memory than the screen it fills.
class ImageOutput : public PageOutput {
 public:
  explicit ImageOutput(double dpi, const QRect& window = QRect()) : dpi_(dpi), window_(window) {}
  QPainter* BeginPage(const PageSetup& page, std::string* error) override;
  bool EndPage(std::string* error) override;
  bool Finish(std::string*) override { return true; }
  double dpi() const override { return dpi_; }
  int pages() const override { return pages_; }

  const QImage& image() const { return image_; }
  QImage TakeImage() { return std::move(image_); }

 private:
  double dpi_;
  QRect window_;
  QImage image_;
  QPainter painter_;
  int pages_ = 0;
};

// --- Printers ------------------------------------------------------------------------------------

// The printer called `printer_name` ("" the default printer) with one copy, or nullptr with a
// reason when there is no such printer.
std::unique_ptr<QPrinter> OpenPrinter(const std::string& printer_name, std::string* error);

// A printer set up by the caller (by the printer dialog: the printer, copies, collation, sides,
// or a file to print to). Every page prints at actual size on paper of the layout's page, from
// the paper's corner. The job goes to the printer only once its last page is done (a print
// cancelled half way prints nothing). REQUIRES: `printer` outlives the output.
std::unique_ptr<PageOutput> MakePrinterOutput(QPrinter& printer, const std::string& title);

// A printer: `printer_name`, or the default printer when empty; one copy, the whole paper.
// With `file` given, the job goes to that PDF file instead of a printer (printing to a file).
// Fails at the first page when there is no such printer.
std::unique_ptr<PageOutput> MakePrinterOutput(const std::string& printer_name,
                                              const std::string& title,
                                              const std::string& file = "");

// The paper a printer prints a layout's pages on, beside the page's own size.
struct PaperCheck {
  bool matches = true;
  std::string printer;     // the printer's name
  std::string paper;       // its paper's name ("A4", "Letter", ...)
  double paper_width = 0;  // millimetres
  double paper_height = 0;
};
// Whether `printer` prints pages of `page` on paper of their size: the paper it has by default
// (the paper its tray usually holds) and the paper it would use for the page. A printer that
// prints to a file takes any size.
PaperCheck CheckPaper(QPrinter& printer, const PageSetup& page);

}  // namespace rotu::report
