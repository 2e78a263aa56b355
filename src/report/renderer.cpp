#include "report/renderer.h"

#include <QFont>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "report/barcode_control.h"
#include "report/control_painter.h"
#include "report/fonts.h"
#include "report/layout_file.h"

namespace rotu::report {
namespace {

struct RenderFailure {
  std::string what;
};

std::string ControlLabel(const Control& control) {
  return control.name.empty() ? std::string(ControlClassName(control.cls)) : control.name;
}

// Where a page begins: the record of the report's table it starts on and what was printed
// before it. A page is painted again from its start alone.
struct PageStart {
  // The record the page starts on; once the walk is at the end, the last record walked (0 for
  // none), so that the cursor can be put past it again.
  int32_t recno = 0;
  bool at_end = false;
  // The record was counted on an earlier page: a detail that did not fit, or a record whose
  // labels run over the end of a sheet (`copy` of them were printed before).
  bool counted = false;
  int copy = 0;
  int64_t records = 0;
  int64_t labels = 0;
  // Nothing is left to print: there is no such page.
  bool done = false;
};

// Lays out and paints one page at a time from a PageStart. Without an output a page is only
// laid out: the records are walked and counted, nothing is painted.
class PageWalker {
 public:
  PageWalker(const Layout& layout, TableRegistry& tables, const RenderOptions& options)
      : layout_(layout), tables_(tables), options_(options) {}

  ~PageWalker() {
    for (PreparedBand& band : bands_) {
      for (PreparedControl& c : band.controls) {
        if (auto* db = dynamic_cast<TDBBarCode*>(c.barcode.get())) db->Unprepare();
      }
    }
  }

  // Finds the tables, prepares the controls and goes to the first record: the start of the
  // first page.
  PageStart Open() {
    std::string error;
    if (!PrepareReportFonts(&error)) throw RenderFailure{error};
    if (!layout_.data_set.empty()) {
      main_ = tables_.Find(layout_.data_set, &error);
      if (main_ == nullptr) throw RenderFailure{error};
    }
    for (const Band& band : layout_.bands)
      bands_.push_back(Prepare(band));
    first_label_ = std::max(1, options_.first_label.value_or(layout_.labels.first_label));
    if (main_ != nullptr && !main_->First()) throw RenderFailure{main_->LastError()};
    positioned_ = 0;
    return Where();
  }

  // Lays out page `index` from `start` (painting it onto `output` when there is one) and moves
  // `start` on to the next page. False when there is no such page: the report has ended.
  bool Page(PageStart& start, int index, PageOutput* output) {
    if (start.done) return false;
    if (positioned_ != index) Restore(start);
    positioned_ = -1;
    done_ = false;
    output_ = output;
    page_number_ = index;
    records_ = start.records;
    labels_ = start.labels;
    counted_ = start.counted;
    copy_ = start.copy;
    const bool made = layout_.labels.enabled ? LabelPage(index) : ListPage(index);
    output_ = nullptr;
    start = Where();
    if (made) positioned_ = index + 1;
    return made;
  }

 private:
  struct PreparedControl {
    const Control* control = nullptr;
    ReportDataSource* source = nullptr;
    int field = -1;
    std::unique_ptr<ReportExpression> expression;
    std::unique_ptr<TBarCode> barcode;
    QFont font;
  };

  struct PreparedBand {
    const Band* band = nullptr;
    std::vector<PreparedControl> controls;
  };

  // --- Preparing ------------------------------------------------------------------------------

  ReportDataSource* SourceFor(const Control& control) {
    std::string error;
    ReportDataSource* source = tables_.Find(control.data_set, &error);
    if (source == nullptr) throw RenderFailure{ControlLabel(control) + ": " + error};
    return source;
  }

  PreparedBand Prepare(const Band& band) {
    PreparedBand prepared;
    prepared.band = &band;
    for (const Control& control : band.controls) {
      PreparedControl c;
      c.control = &control;
      c.font = ReportFont(control.font);
      switch (control.cls) {
        case ControlClass::kDBText:
        case ControlClass::kDBImage:
          // A data control without a table prints nothing.
          if (control.data_set.empty()) break;
          c.source = SourceFor(control);
          c.field = c.source->FieldIndex(control.data_field);
          if (c.field < 0) {
            throw RenderFailure{ControlLabel(control) + ": the table " + control.data_set +
                                " has no field \"" + control.data_field + "\""};
          }
          break;
        case ControlClass::kExpr: {
          if (main_ == nullptr) {
            throw RenderFailure{ControlLabel(control) +
                                ": an expression needs the report to print from a table"};
          }
          std::string error;
          c.expression = main_->Compile(control.expression, &error);
          if (c.expression == nullptr) {
            throw RenderFailure{ControlLabel(control) + ": the expression \"" + control.expression +
                                "\" cannot be used: " + error};
          }
          break;
        }
        case ControlClass::kBarcode: {
          auto barcode = std::make_unique<TBarCode>();
          barcode->Assign(control);
          c.barcode = std::move(barcode);
          break;
        }
        case ControlClass::kDBBarcode: {
          auto barcode = std::make_unique<TDBBarCode>();
          barcode->Assign(control);
          std::string error;
          if (!barcode->Prepare(tables_, options_.format, &error)) {
            throw RenderFailure{ControlLabel(control) + ": " + error};
          }
          c.barcode = std::move(barcode);
          break;
        }
        default:
          break;
      }
      prepared.controls.push_back(std::move(c));
    }
    return prepared;
  }

  const PreparedBand* BandOf(BandType type) const {
    for (const PreparedBand& band : bands_) {
      if (band.band->type == type) return &band;
    }
    return nullptr;
  }

  // --- The walk -------------------------------------------------------------------------------

  // A layout without a table prints one record, which is the whole walk.
  bool AtEnd() const { return main_ != nullptr ? main_->Eof() : single_done_; }

  void NextRecord() {
    if (main_ == nullptr) {
      single_done_ = true;
      return;
    }
    last_recno_ = main_->RecNo();
    if (!main_->Next()) throw RenderFailure{main_->LastError()};
  }

  // Where the walk stands, as the start of the next page.
  PageStart Where() const {
    PageStart where;
    where.at_end = AtEnd();
    where.recno = main_ == nullptr ? 0 : where.at_end ? last_recno_ : main_->RecNo();
    where.counted = counted_;
    where.copy = copy_;
    where.records = records_;
    where.labels = labels_;
    where.done = done_;
    return where;
  }

  // Puts the cursor where a page starts: on its record, or past the last one.
  void Restore(const PageStart& start) {
    done_ = start.done;
    last_recno_ = start.recno;
    if (main_ == nullptr) {
      single_done_ = start.at_end;
      return;
    }
    if (start.at_end) {
      const bool ok = start.recno == 0 ? main_->First() : main_->GoTo(start.recno) && main_->Next();
      if (!ok) throw RenderFailure{main_->LastError()};
      return;
    }
    if (!main_->GoTo(start.recno)) throw RenderFailure{main_->LastError()};
  }

  // --- Pages ----------------------------------------------------------------------------------

  void BeginPage() {
    ++page_number_;
    if (output_ == nullptr) return;
    std::string error;
    painter_ = output_->BeginPage(layout_.page, &error);
    if (painter_ == nullptr) throw RenderFailure{error};
    scale_ = output_->dpi() / kDesignDpi;
  }

  void EndPage() {
    if (output_ == nullptr) return;
    std::string error;
    painter_ = nullptr;
    if (!output_->EndPage(&error)) throw RenderFailure{error};
  }

  // --- Labels ---------------------------------------------------------------------------------

  // One sheet: the labels whose cells are on sheet `index`.
  bool LabelPage(int index) {
    const LabelSettings& labels = layout_.labels;
    const PreparedBand* detail = BandOf(BandType::rbDetail);
    bool begun = false;
    bool full = false;
    while (!full && !AtEnd()) {
      if (!counted_) {
        ++records_;
        counted_ = true;
        copy_ = 0;
      }
      for (; copy_ < labels.label_count; ++copy_) {
        const LabelCell cell = PlaceLabel(labels, first_label_, labels_);
        if (cell.sheet != index) {
          full = true;
          break;
        }
        if (!begun) {
          BeginPage();
          begun = true;
        }
        if (detail != nullptr && output_ != nullptr) {
          const double x = MmToDesign(layout_.page.left_margin +
                                      cell.column * (labels.label_width + labels.column_gap));
          const double y = MmToDesign(layout_.page.top_margin +
                                      cell.row * (labels.label_height + labels.row_gap));
          PaintBand(*detail, x, y);
        }
        ++labels_;
      }
      if (full) break;
      counted_ = false;
      copy_ = 0;
      NextRecord();
    }
    if (!full) done_ = true;
    // A report without labels prints one empty sheet when it prints when empty.
    if (!begun && index == 0 && layout_.print_if_empty) {
      BeginPage();
      begun = true;
    }
    if (!begun) return false;
    EndPage();
    return true;
  }

  // --- Lists ----------------------------------------------------------------------------------

  double BandHeight(const PreparedBand* band) const {
    return band == nullptr ? 0 : band->band->height;
  }

  void StartListPage() {
    BeginPage();
    y_ = MmToDesign(layout_.page.top_margin);
    if (const PreparedBand* header = BandOf(BandType::rbPageHeader)) PaintListBand(*header);
    if (page_number_ == 1) {
      if (const PreparedBand* title = BandOf(BandType::rbTitle)) PaintListBand(*title);
    }
    if (const PreparedBand* columns = BandOf(BandType::rbColumnHeader)) PaintListBand(*columns);
    body_top_ = y_;
  }

  void FinishListPage() {
    if (const PreparedBand* footer = BandOf(BandType::rbPageFooter)) {
      if (output_ != nullptr) {
        PaintBand(*footer, MmToDesign(layout_.page.left_margin),
                  PageBottom() - footer->band->height);
      }
    }
    EndPage();
  }

  double PageBottom() const { return MmToDesign(layout_.page.height - layout_.page.bottom_margin); }

  // Whether `band` fits below what the page holds. A band taller than a whole page goes at the
  // top of a page of its own, cut off at the page's end.
  bool Fits(const PreparedBand& band) const {
    const double limit = PageBottom() - BandHeight(BandOf(BandType::rbPageFooter));
    return y_ + band.band->height <= limit || y_ <= body_top_;
  }

  void PaintListBand(const PreparedBand& band) {
    if (output_ != nullptr) PaintBand(band, MmToDesign(layout_.page.left_margin), y_);
    y_ += band.band->height;
  }

  // One page: the headers, the details that fit, the summary after the last record, the footer.
  // A table without records prints nothing unless the layout asks to print when empty.
  bool ListPage(int index) {
    if (index == 0 && AtEnd() && records_ == 0 && !layout_.print_if_empty) {
      done_ = true;
      return false;
    }
    const PreparedBand* detail = BandOf(BandType::rbDetail);
    const PreparedBand* summary = BandOf(BandType::rbSummary);
    StartListPage();
    for (;;) {
      if (!AtEnd()) {
        // A record is counted before its detail is placed, as the footer of a page it does not
        // fit on shows it.
        if (!counted_) {
          ++records_;
          counted_ = true;
        }
        if (detail != nullptr) {
          if (!Fits(*detail)) break;
          PaintListBand(*detail);
        }
        counted_ = false;
        NextRecord();
        continue;
      }
      if (summary != nullptr) {
        if (!Fits(*summary)) break;
        PaintListBand(*summary);
      }
      done_ = true;
      break;
    }
    FinishListPage();
    return true;
  }

  // --- Painting -------------------------------------------------------------------------------

  void PaintBand(const PreparedBand& band, double x, double y) {
    for (const PreparedControl& c : band.controls)
      PaintControl(c, x, y);
  }

  std::string TextOf(const PreparedControl& c) {
    const Control& control = *c.control;
    switch (control.cls) {
      case ControlClass::kLabel:
        return control.caption;
      case ControlClass::kDBText:
        if (c.source == nullptr || c.source->Eof()) return "";
        return DisplayText(c.source->Value(c.field), control.display_format, options_.format);
      case ControlClass::kExpr: {
        if (AtEnd()) return "";
        FieldValue value;
        std::string error;
        if (!c.expression->Evaluate(&value, &error)) {
          throw RenderFailure{ControlLabel(control) + ", record " + std::to_string(main_->RecNo()) +
                              ": the expression \"" + control.expression + "\" failed: " + error};
        }
        if (value.type == FieldValue::Type::kText) {
          // Character values keep the padding of their fields; it is not printed.
          while (!value.text.empty() && value.text.back() == ' ')
            value.text.pop_back();
        }
        return DisplayText(value, control.display_format, options_.format);
      }
      case ControlClass::kSysData: {
        const DateTime& now = options_.now;
        switch (control.sys_data) {
          case SysData::qrsDate:
            return control.caption +
                   FormatDateTime(options_.format.short_date_format, now, options_.format);
          case SysData::qrsTime:
            return control.caption +
                   FormatDateTime(options_.format.long_time_format, now, options_.format);
          case SysData::qrsDateTime:
            return control.caption +
                   FormatDateTime(options_.format.short_date_format, now, options_.format) + " " +
                   FormatDateTime(options_.format.long_time_format, now, options_.format);
          case SysData::qrsPageNumber:
            return control.caption + std::to_string(page_number_);
          case SysData::qrsDetailNo:
            return control.caption + std::to_string(records_);
          case SysData::qrsReportTitle:
            return control.caption + layout_.title;
        }
        return control.caption;
      }
      default:
        return "";
    }
  }

  void PaintPicture(ControlPainter& paint, const PreparedControl& c, const QRectF& rect) {
    const Control& control = *c.control;
    std::string name;
    if (control.cls == ControlClass::kImage) {
      name = control.file_name;
    } else if (c.source != nullptr && !c.source->Eof()) {
      name = DisplayText(c.source->Value(c.field), "", options_.format);
    }
    const std::string path = PicturePath(name, options_.data_folder);
    if (path.empty()) return;
    paint.Picture(control, pictures_.Get(path), rect);
  }

  void PaintControl(const PreparedControl& c, double x, double y) {
    const Control& control = *c.control;
    ControlPainter paint(*painter_, scale_);
    QRectF rect = paint.Rect(control, x, y);
    switch (control.cls) {
      case ControlClass::kLabel:
      case ControlClass::kDBText:
      case ControlClass::kExpr:
      case ControlClass::kSysData:
        paint.Text(control, c.font, TextOf(c), rect);
        break;
      case ControlClass::kShape:
        paint.Shape(control, rect);
        break;
      case ControlClass::kImage:
      case ControlClass::kDBImage:
        PaintPicture(paint, c, rect);
        break;
      case ControlClass::kBarcode:
      case ControlClass::kDBBarcode:
        c.barcode->Print(*painter_, x, y, scale_);
        // The frame goes round the width the automatic width gave the control.
        rect.setWidth(c.barcode->Width() * scale_);
        break;
    }
    paint.Frame(control, rect);
  }

  const Layout& layout_;
  TableRegistry& tables_;
  const RenderOptions& options_;
  ReportDataSource* main_ = nullptr;
  std::vector<PreparedBand> bands_;
  PictureCache pictures_;
  int first_label_ = 1;
  PageOutput* output_ = nullptr;
  QPainter* painter_ = nullptr;
  double scale_ = 1;
  // The page whose start the cursor stands on (-1: unknown, the next page puts it back).
  int positioned_ = -1;
  int page_number_ = 0;
  double y_ = 0;
  double body_top_ = 0;
  int64_t records_ = 0;
  int64_t labels_ = 0;
  bool counted_ = false;
  int copy_ = 0;
  bool done_ = false;
  bool single_done_ = false;
  int32_t last_recno_ = 0;
};

}  // namespace

LabelCell PlaceLabel(const LabelSettings& labels, int first_label, int64_t n) {
  const int64_t per_sheet = static_cast<int64_t>(labels.columns) * labels.rows;
  const int64_t start = (std::max(first_label, 1) - 1) % per_sheet;
  const int64_t k = start + n;
  const int64_t position = k % per_sheet;
  LabelCell cell;
  cell.sheet = static_cast<int>(k / per_sheet);
  if (labels.order == LabelOrder::loDownThenAcross) {
    cell.row = static_cast<int>(position % labels.rows);
    cell.column = static_cast<int>(position / labels.rows);
  } else {
    cell.column = static_cast<int>(position % labels.columns);
    cell.row = static_cast<int>(position / labels.columns);
  }
  return cell;
}

bool RenderReport(const Layout& layout, TableRegistry& tables, PageOutput& output,
                  const RenderOptions& options, RenderStats* stats, std::string* error) {
  try {
    // One walk: each page is painted as it is laid out.
    PageWalker walker(layout, tables, options);
    PageStart start = walker.Open();
    for (int index = 0; walker.Page(start, index, &output); ++index) {
    }
    if (!output.Finish(error)) return false;
    stats->pages = output.pages();
    stats->records = start.records;
    stats->labels = start.labels;
    return true;
  } catch (const RenderFailure& failure) {
    *error = failure.what;
    return false;
  }
}

struct ReportPages::Impl {
  Impl(Layout l, TableRegistry& tables, RenderOptions o)
      : layout(std::move(l)), options(std::move(o)), walker(layout, tables, options) {}

  Layout layout;
  RenderOptions options;
  PageWalker walker;
  std::vector<PageStart> starts;  // of the pages known so far
  PageStart next;                 // where the next page would start
  bool open = false;
  bool complete = false;
};

ReportPages::ReportPages(Layout layout, TableRegistry& tables, RenderOptions options)
    : impl_(std::make_unique<Impl>(std::move(layout), tables, std::move(options))) {}

ReportPages::~ReportPages() = default;

bool ReportPages::Open(std::string* error) {
  try {
    impl_->next = impl_->walker.Open();
    impl_->open = true;
    return true;
  } catch (const RenderFailure& failure) {
    *error = failure.what;
    return false;
  }
}

bool ReportPages::LayOut(int pages, std::string* error) {
  Impl& r = *impl_;
  if (!r.open) {
    *error = "the report is not open";
    return false;
  }
  try {
    for (int n = 0; n < pages && !r.complete; ++n) {
      PageStart start = r.next;
      if (!r.walker.Page(r.next, page_count(), nullptr)) {
        r.complete = true;
        break;
      }
      r.starts.push_back(start);
      r.complete = r.next.done;
    }
    return true;
  } catch (const RenderFailure& failure) {
    *error = failure.what;
    return false;
  }
}

bool ReportPages::complete() const {
  return impl_->complete;
}

int ReportPages::page_count() const {
  return static_cast<int>(impl_->starts.size());
}

bool ReportPages::PaintPage(int index, PageOutput& output, std::string* error) {
  Impl& r = *impl_;
  if (!r.open) {
    *error = "the report is not open";
    return false;
  }
  while (index > page_count() && !r.complete) {
    if (!LayOut(1, error)) return false;
  }
  if (index == page_count() && !r.complete) {
    // The next page unknown yet: laid out and painted in one walk.
    try {
      PageStart start = r.next;
      if (r.walker.Page(r.next, index, &output)) {
        r.starts.push_back(start);
        r.complete = r.next.done;
        return true;
      }
      r.complete = true;
    } catch (const RenderFailure& failure) {
      *error = failure.what;
      return false;
    }
  }
  if (index < 0 || index >= page_count()) {
    *error = "the report has no page " + std::to_string(index + 1);
    return false;
  }
  try {
    PageStart start = r.starts[static_cast<size_t>(index)];
    if (!r.walker.Page(start, index, &output)) {
      *error = "the report has no page " + std::to_string(index + 1);
      return false;
    }
    return true;
  } catch (const RenderFailure& failure) {
    *error = failure.what;
    return false;
  }
}

int64_t ReportPages::records() const {
  return impl_->next.records;
}

int64_t ReportPages::labels() const {
  return impl_->next.labels;
}

const Layout& ReportPages::layout() const {
  return impl_->layout;
}

DateTime CurrentDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  DateTime when;
  when.year = local.tm_year + 1900;
  when.month = local.tm_mon + 1;
  when.day = local.tm_mday;
  when.hour = local.tm_hour;
  when.minute = local.tm_min;
  when.second = local.tm_sec;
  return when;
}

}  // namespace rotu::report
