#include "report/renderer.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <ctime>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "report/barcode_control.h"
#include "report/fonts.h"
#include "report/layout_file.h"

namespace rotu::report {
namespace {

struct RenderFailure {
  std::string what;
};

QColor ToQColor(TColor color) {
  return QColor(barcode::Red(color), barcode::Green(color), barcode::Blue(color));
}

QString ToQString(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QFont ToQFont(const FontStyle& style) {
  QFont font(ToQString(style.name));
  font.setPointSizeF(style.size);
  font.setBold(style.bold);
  font.setItalic(style.italic);
  font.setUnderline(style.underline);
  // Outlines at their design widths on every device, so text measures the same in a PDF, a
  // page image and on paper.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

int AlignmentFlags(Alignment alignment) {
  switch (alignment) {
    case Alignment::taRightJustify:
      return Qt::AlignRight;
    case Alignment::taCenter:
      return Qt::AlignHCenter;
    case Alignment::taLeftJustify:
      break;
  }
  return Qt::AlignLeft;
}

std::string ControlLabel(const Control& control) {
  return control.name.empty() ? std::string(ControlClassName(control.cls)) : control.name;
}

// Pictures named by layouts and fields, loaded once while they are in use: a label sheet
// usually repeats a handful of them. Missing and unreadable files are remembered too. The most
// recently used pictures are kept up to a memory budget, so that a long run over photographs
// stays within it.
class PictureCache {
 public:
  const QImage& Get(const std::string& path) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == path) {
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().second;
      }
    }
    QImage image;
    image.load(ToQString(path));
    bytes_ += image.sizeInBytes();
    entries_.emplace_front(path, std::move(image));
    while (entries_.size() > 1 && bytes_ > kBudget) {
      bytes_ -= entries_.back().second.sizeInBytes();
      entries_.pop_back();
    }
    return entries_.front().second;
  }

 private:
  static constexpr qsizetype kBudget = qsizetype{64} << 20;
  std::list<std::pair<std::string, QImage>> entries_;
  qsizetype bytes_ = 0;
};

class Renderer {
 public:
  Renderer(const Layout& layout, TableRegistry& tables, PageOutput& output,
           const RenderOptions& options)
      : layout_(layout), tables_(tables), output_(output), options_(options) {}

  void Run(RenderStats* stats) {
    std::string error;
    if (!PrepareReportFonts(&error)) throw RenderFailure{error};
    if (!layout_.data_set.empty()) {
      main_ = tables_.Find(layout_.data_set, &error);
      if (main_ == nullptr) throw RenderFailure{error};
    }
    for (const Band& band : layout_.bands)
      bands_.push_back(Prepare(band));
    if (main_ != nullptr && !main_->First()) throw RenderFailure{main_->LastError()};

    if (layout_.labels.enabled) {
      RunLabels();
    } else {
      RunList();
    }
    if (!output_.Finish(&error)) throw RenderFailure{error};
    for (PreparedBand& band : bands_) {
      for (PreparedControl& c : band.controls) {
        if (auto* db = dynamic_cast<TDBBarCode*>(c.barcode.get())) db->Unprepare();
      }
    }
    stats->pages = output_.pages();
    stats->records = records_;
    stats->labels = labels_;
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
      c.font = ToQFont(control.font);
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

  // --- Pages ----------------------------------------------------------------------------------

  void BeginPage() {
    std::string error;
    painter_ = output_.BeginPage(layout_.page, &error);
    if (painter_ == nullptr) throw RenderFailure{error};
    scale_ = output_.dpi() / kDesignDpi;
    ++page_number_;
  }

  void EndPage() {
    std::string error;
    painter_ = nullptr;
    if (!output_.EndPage(&error)) throw RenderFailure{error};
  }

  void NextRecord() {
    if (main_ != nullptr && !main_->Next()) throw RenderFailure{main_->LastError()};
  }

  bool AtEnd() const { return main_ != nullptr && main_->Eof(); }

  // --- Labels ---------------------------------------------------------------------------------

  void RunLabels() {
    const LabelSettings& labels = layout_.labels;
    const int first = std::max(1, options_.first_label.value_or(labels.first_label));
    const PreparedBand* detail = BandOf(BandType::rbDetail);
    int sheet = -1;
    const auto print_one = [&] {
      ++records_;
      for (int copy = 0; copy < labels.label_count; ++copy) {
        const LabelCell cell = PlaceLabel(labels, first, labels_);
        if (cell.sheet != sheet) {
          if (sheet >= 0) EndPage();
          BeginPage();
          sheet = cell.sheet;
        }
        const double x = MmToDesign(layout_.page.left_margin +
                                    cell.column * (labels.label_width + labels.column_gap));
        const double y =
            MmToDesign(layout_.page.top_margin + cell.row * (labels.label_height + labels.row_gap));
        if (detail != nullptr) PaintBand(*detail, x, y);
        ++labels_;
      }
    };
    if (main_ == nullptr) {
      print_one();
    } else {
      for (; !AtEnd(); NextRecord())
        print_one();
    }
    if (sheet < 0 && layout_.print_if_empty) {
      BeginPage();
      sheet = 0;
    }
    if (sheet >= 0) EndPage();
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
      PaintBand(*footer, MmToDesign(layout_.page.left_margin), PageBottom() - footer->band->height);
    }
    EndPage();
  }

  double PageBottom() const { return MmToDesign(layout_.page.height - layout_.page.bottom_margin); }

  // Puts `band` below what the page holds, on a new page when it does not fit. A band taller
  // than a whole page is printed at the top of a page of its own, cut off at the page's end.
  void PlaceListBand(const PreparedBand& band, bool& page_open) {
    if (!page_open) {
      StartListPage();
      page_open = true;
    }
    const double limit = PageBottom() - BandHeight(BandOf(BandType::rbPageFooter));
    if (y_ + band.band->height > limit && y_ > body_top_) {
      FinishListPage();
      StartListPage();
    }
    PaintListBand(band);
  }

  void PaintListBand(const PreparedBand& band) {
    PaintBand(band, MmToDesign(layout_.page.left_margin), y_);
    y_ += band.band->height;
  }

  void RunList() {
    const PreparedBand* detail = BandOf(BandType::rbDetail);
    bool page_open = false;
    const auto print_one = [&] {
      ++records_;
      if (detail != nullptr) {
        PlaceListBand(*detail, page_open);
      } else if (!page_open) {
        StartListPage();
        page_open = true;
      }
    };
    if (main_ == nullptr) {
      print_one();
    } else {
      for (; !AtEnd(); NextRecord())
        print_one();
    }
    if (records_ == 0 && !layout_.print_if_empty) return;
    if (const PreparedBand* summary = BandOf(BandType::rbSummary)) {
      PlaceListBand(*summary, page_open);
    } else if (!page_open) {
      StartListPage();
      page_open = true;
    }
    FinishListPage();
  }

  // --- Painting -------------------------------------------------------------------------------

  QRectF DeviceRect(double x, double y, double width, double height) const {
    return QRectF(x * scale_, y * scale_, width * scale_, height * scale_);
  }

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

  void PaintText(const PreparedControl& c, const QRectF& rect) {
    const Control& control = *c.control;
    const std::string text = TextOf(c);
    if (!control.transparent) painter_->fillRect(rect, ToQColor(control.color));
    if (text.empty()) return;
    painter_->setFont(c.font);
    painter_->setPen(ToQColor(control.font.color));
    const int flags = AlignmentFlags(control.alignment) | Qt::AlignTop |
                      (control.word_wrap ? Qt::TextWordWrap : 0);
    painter_->drawText(rect, flags, ToQString(text));
  }

  void PaintShape(const Control& control, const QRectF& rect) {
    QPen pen(ToQColor(control.pen_color));
    pen.setWidthF(control.pen_width * scale_);
    pen.setCapStyle(Qt::FlatCap);
    if (control.pen_width <= 0) pen.setStyle(Qt::NoPen);
    painter_->setPen(pen);
    painter_->setBrush(control.brush_style == BrushStyle::bsSolid
                           ? QBrush(ToQColor(control.brush_color))
                           : QBrush(Qt::NoBrush));
    // The pen is drawn inside the rectangle.
    const double inset = control.pen_width > 0 ? control.pen_width * scale_ / 2 : 0;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    switch (control.shape) {
      case ShapeType::qrsRectangle:
        painter_->drawRect(inner);
        break;
      case ShapeType::qrsCircle:
        painter_->drawEllipse(inner);
        break;
      case ShapeType::qrsHorLine:
        painter_->drawLine(QPointF(rect.left(), rect.center().y()),
                           QPointF(rect.right(), rect.center().y()));
        break;
      case ShapeType::qrsVertLine:
        painter_->drawLine(QPointF(rect.center().x(), rect.top()),
                           QPointF(rect.center().x(), rect.bottom()));
        break;
    }
    painter_->setBrush(Qt::NoBrush);
  }

  std::string PicturePath(std::string name) const {
    // Names stored by the Windows stations use backslashes.
    std::replace(name.begin(), name.end(), '\\', '/');
    while (!name.empty() && name.back() == ' ')
      name.pop_back();
    if (name.empty()) return "";
    if (name.front() != '/') name = platform::JoinPath(options_.data_folder, name);
    return platform::ResolveExistingPath(name);
  }

  void PaintPicture(const PreparedControl& c, const QRectF& rect) {
    const Control& control = *c.control;
    std::string name;
    if (control.cls == ControlClass::kImage) {
      name = control.file_name;
    } else if (c.source != nullptr && !c.source->Eof()) {
      name = DisplayText(c.source->Value(c.field), "", options_.format);
    }
    const std::string path = PicturePath(name);
    if (path.empty()) return;
    const QImage& image = pictures_.Get(path);
    if (image.isNull() || rect.isEmpty()) return;
    QRectF target = rect;
    if (!control.stretch) {
      const double s = std::min(rect.width() / image.width(), rect.height() / image.height());
      target.setSize(QSizeF(image.width() * s, image.height() * s));
      if (control.center) target.moveCenter(rect.center());
    }
    painter_->drawImage(target, image);
  }

  void PaintFrame(const Control& control, const QRectF& rect) {
    const Frame& frame = control.frame;
    if (!(frame.draw_left || frame.draw_top || frame.draw_right || frame.draw_bottom)) return;
    QPen pen(ToQColor(frame.color));
    pen.setWidthF(std::max(frame.width, 0.0) * scale_);
    pen.setCapStyle(Qt::SquareCap);
    painter_->setPen(pen);
    if (frame.draw_left) painter_->drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.draw_top) painter_->drawLine(rect.topLeft(), rect.topRight());
    if (frame.draw_right) painter_->drawLine(rect.topRight(), rect.bottomRight());
    if (frame.draw_bottom) painter_->drawLine(rect.bottomLeft(), rect.bottomRight());
  }

  void PaintControl(const PreparedControl& c, double x, double y) {
    const Control& control = *c.control;
    QRectF rect = DeviceRect(x + control.left, y + control.top, control.width, control.height);
    switch (control.cls) {
      case ControlClass::kLabel:
      case ControlClass::kDBText:
      case ControlClass::kExpr:
      case ControlClass::kSysData:
        PaintText(c, rect);
        break;
      case ControlClass::kShape:
        PaintShape(control, rect);
        break;
      case ControlClass::kImage:
      case ControlClass::kDBImage:
        PaintPicture(c, rect);
        break;
      case ControlClass::kBarcode:
      case ControlClass::kDBBarcode:
        c.barcode->Print(*painter_, x, y, scale_);
        // The frame goes round the width the automatic width gave the control.
        rect.setWidth(c.barcode->Width() * scale_);
        break;
    }
    PaintFrame(control, rect);
  }

  const Layout& layout_;
  TableRegistry& tables_;
  PageOutput& output_;
  const RenderOptions& options_;
  ReportDataSource* main_ = nullptr;
  std::vector<PreparedBand> bands_;
  PictureCache pictures_;
  QPainter* painter_ = nullptr;
  double scale_ = 1;
  int page_number_ = 0;
  double y_ = 0;
  double body_top_ = 0;
  int64_t records_ = 0;
  int64_t labels_ = 0;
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
    Renderer(layout, tables, output, options).Run(stats);
    return true;
  } catch (const RenderFailure& failure) {
    *error = failure.what;
    return false;
  }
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
