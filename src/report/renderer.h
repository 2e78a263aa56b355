#pragma once

// Printing a layout: walks the table the layout names, one record at a time, and paints pages
// onto a PageOutput.
//
// Label layouts (LabelSettings.Enabled) print the detail band once per label, LabelCount labels
// per record, into the cells of the label sheet: across then down (or down then across), the
// first label of the first sheet at FirstLabel, a new sheet when one is full. List layouts print
// the page header at the top of every page, the title on the first page, the column header on
// every page, one detail band per record until the page is full, the summary after the last
// record and the page footer at the bottom of every page. A table without records prints nothing
// unless the layout asks to print when empty.
//
// Needs a QGuiApplication (barcode::GuiScope makes one on the offscreen platform).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "report/data_source.h"
#include "report/format.h"
#include "report/layout.h"
#include "report/page_output.h"

namespace rotu::report {

struct RenderOptions {
  // The position of the first label on the first sheet, instead of the layout's FirstLabel.
  std::optional<int> first_label;
  FormatSettings format;
  // Date and time printed by system-data controls.
  DateTime now;
  // The folder picture file names are taken relative to.
  std::string data_folder;
};

struct RenderStats {
  int pages = 0;
  int64_t records = 0;
  int64_t labels = 0;
};

// The cell of label `index` (0-based, in printing order) on its sheet.
struct LabelCell {
  int sheet = 0;
  int column = 0;
  int row = 0;
};
// Where the `n`-th printed label (from 0) goes, counting from position `first_label` (from 1;
// positions past the end of a sheet count from the start of the sheet again).
LabelCell PlaceLabel(const LabelSettings& labels, int first_label, int64_t n);

// Prints `layout`. False with a reason on failure; pages already finished stay with the output,
// which the caller then discards (a PDF output leaves no file unless Finish succeeded).
bool RenderReport(const Layout& layout, TableRegistry& tables, PageOutput& output,
                  const RenderOptions& options, RenderStats* stats, std::string* error);

// A report laid out page by page, for the preview and for printing a range of pages: pages are
// counted without painting them, a few at a time, and any page can be painted on its own in any
// order. The first page is known as soon as its records have been walked; the count grows as
// LayOut goes on. A page paints exactly as RenderReport prints it.
//
// Laying out and painting move the cursor of the report's table; each page puts it back on the
// record the page starts on (nothing else may move it meanwhile: the preview is modal).
class ReportPages {
 public:
  ReportPages(Layout layout, TableRegistry& tables, RenderOptions options);
  ~ReportPages();
  ReportPages(const ReportPages&) = delete;
  ReportPages& operator=(const ReportPages&) = delete;

  // Finds the tables and prepares the controls; false with a reason (a missing table or
  // field, an expression that does not compile).
  bool Open(std::string* error);
  // Lays out up to `pages` more pages without painting them. False with a reason when the walk
  // fails; the pages known so far stay.
  bool LayOut(int pages, std::string* error);
  // Whether every page is known (page_count() is then the report's).
  bool complete() const;
  // The pages known so far.
  int page_count() const;
  // Paints page `index` (from 0) onto `output`, from BeginPage to EndPage, laying out the
  // pages before it first when they are not known yet. False with a reason, also for a page
  // past the end.
  bool PaintPage(int index, PageOutput& output, std::string* error);
  // Records and labels on the pages laid out so far.
  int64_t records() const;
  int64_t labels() const;

  const Layout& layout() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The local date and time now, for RenderOptions::now.
DateTime CurrentDateTime();

}  // namespace rotu::report
