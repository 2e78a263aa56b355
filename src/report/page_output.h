#pragma once

// Where rendered pages go: a PDF file, one PNG file per page, or a printer. Pages are painted one
// at a time and handed on as soon as they are finished, so a long run keeps one page in memory.
// Nothing is created until the first page begins: a report that prints nothing leaves no file
// and sends no job.

#include <memory>
#include <string>

#include "report/layout.h"

class QPainter;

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

// PNG files "page-0001.png", "page-0002.png", ... in `folder` (which must exist), white
// background, `dpi` pixels per inch.
std::unique_ptr<PageOutput> MakePngOutput(const std::string& folder, int dpi);
// The file name of page `number` (from 1) of a PNG output.
std::string PngPageName(int number);

// A printer: `printer_name`, or the default printer when empty; one copy, the whole paper.
// With `file` given, the job goes to that PDF file instead of a printer (printing to a file).
// Fails at the first page when there is no such printer.
std::unique_ptr<PageOutput> MakePrinterOutput(const std::string& printer_name,
                                              const std::string& title,
                                              const std::string& file = "");

}  // namespace rotu::report
