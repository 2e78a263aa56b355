/*
 * Builds the list of label sheets the designer offers: a fixed table of shop sheets plus sheets
 * read from gLabels XML template files. ParsePaperSizes supplies named paper sizes that
 * ParseGlabelsTemplates uses to resolve each template's size attribute. While the XML is walked,
 * each template is gathered into a TemplateText; afterwards, equivalents are resolved and each
 * usable template becomes a LabelSheet that must pass Fits. LabelCatalogue reads a folder's
 * paper-sizes.xml before its template files, then appends only the sheets not already present.
 * ApplySheet writes a sheet into a layout, and FindSheet maps a layout back to a catalogue index
 * within 0.05 mm.
 */
#include "designer/catalogue.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>

#include "platform/number_text.h"
#include "report/layout_file.h"

namespace rotu::designer {
namespace {

// Arguments follow the column order of the table in BuiltInSheets; the paper stays at LabelSheet's
// A4 defaults and the gaps default to zero.
LabelSheet Sheet(const char* maker, const char* code, const char* description, double width,
                 double height, int columns, int rows, double left, double top,
                 double column_gap = 0, double row_gap = 0) {
  LabelSheet sheet;
  sheet.maker = maker;
  sheet.code = code;
  sheet.description = description;
  sheet.label_width = width;
  sheet.label_height = height;
  sheet.columns = columns;
  sheet.rows = rows;
  sheet.left_margin = left;
  sheet.top_margin = top;
  sheet.column_gap = column_gap;
  sheet.row_gap = row_gap;
  return sheet;
}

// "70.5" with the separator asked for; whole numbers without decimals.
std::string Millimetres(double value, char decimal_separator) {
  // Trailing zeros are trimmed only while a point is still in the text, so the zeros of "100"
  // survive. Traces: "70.50" becomes "70.5"; "70.00" becomes "70.0", then "70.", then "70", where
  // the loop breaks after dropping the point.
  std::string text = platform::FixedText(value, 2);
  while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
    const bool point = text.back() == '.';
    text.pop_back();
    if (point) break;
  }
  // The separator is swapped only after trimming, because the loop above looks for '.'.
  for (char& c : text) {
    if (c == '.') c = decimal_separator;
  }
  return text;
}

// Sizes within 0.05 mm count as equal. Both the duplicate check in LabelCatalogue and FindSheet
// rely on this.
bool Near(double a, double b) {
  return std::fabs(a - b) < 0.05;
}

// ASCII letters only; other bytes pass unchanged. Brand keys and the sort order use it so that
// maker names compare without regard to case.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A gLabels distance: a number and a unit (pt, in, mm, cm, pc; points without one), in
// millimetres. False for anything else.
bool Distance(QStringView text, double* mm) {
  // Surrounding blanks are trimmed first, because from_chars accepts no leading space. The unit is
  // whatever follows the number. It is case-sensitive, so "2.5cm" gives 25 and "12 mm" gives 12,
  // but "12 MM" is rejected.
  const std::string s = text.trimmed().toString().toStdString();
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || !std::isfinite(value)) return false;
  // Spaces between the number and the unit are dropped next; trailing ones were already removed by
  // trimmed().
  std::string unit(end, s.data() + s.size());
  while (!unit.empty() && unit.front() == ' ')
    unit.erase(unit.begin());
  double factor = 0;
  if (unit.empty() || unit == "pt") {
    factor = report::kMmPerInch / 72;
  } else if (unit == "in") {
    factor = report::kMmPerInch;
  } else if (unit == "mm") {
    factor = 1;
  } else if (unit == "cm") {
    factor = 10;
  } else if (unit == "pc") {
    factor = report::kMmPerInch / 6;
  } else {
    return false;
  }
  *mm = value * factor;
  return true;
}

// Unlike Distance, the whole trimmed text must be the integer, so "3x" and an empty value both
// fail.
bool Whole(QStringView text, int* value) {
  const std::string s = text.trimmed().toString().toStdString();
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
  return ec == std::errc() && end == s.data() + s.size();
}

// A distance attribute, `fallback` when it is missing; false when it is there but unreadable.
bool Attribute(const QXmlStreamAttributes& attributes, const char* name, double fallback,
               double* mm) {
  // Callers pass -1 as the fallback for sizes a template must have, so a missing paper width or
  // height ends up non-positive and the template is skipped in ParseGlabelsTemplates.
  if (!attributes.hasAttribute(QLatin1String(name))) {
    *mm = fallback;
    return true;
  }
  return Distance(attributes.value(QLatin1String(name)), mm);
}

// A missing attribute gives an empty string.
std::string Text(const QXmlStreamAttributes& attributes, const char* name) {
  return attributes.value(QLatin1String(name)).toString().toStdString();
}

// What one <Template> holds while it is read.
struct TemplateText {
  std::string brand;
  std::string part;
  std::string description;
  std::string paper;
  // The paper size stays 0 when a named size is not among the known papers, and becomes -1 when a
  // custom size cannot be read; both are rejected when sheets are built.
  double paper_width = 0;
  double paper_height = 0;
  std::string equiv;
  // The one label shape and layout a usable template has.
  int shapes = 0;
  int layouts = 0;
  bool shape_ok = false;
  double label_width = 0;
  double label_height = 0;
  bool layout_ok = false;
  // The raw Layout attributes: label counts across and down, the first label's offset, and the
  // pitch from one label's start to the next, which Gap turns into a gap.
  int nx = 0;
  int ny = 0;
  double x0 = 0;
  double y0 = 0;
  double dx = 0;
  double dy = 0;
};

// Every Label-* element is counted, so a template with two shapes is rejected later even if each
// one reads well; shape_ok reflects the last shape seen.
void ReadShape(const QXmlStreamReader& xml, TemplateText* t) {
  ++t->shapes;
  const QXmlStreamAttributes a = xml.attributes();
  const QStringView name = xml.name();
  if (name == QLatin1String("Label-rectangle") || name == QLatin1String("Label-ellipse")) {
    t->shape_ok =
        Attribute(a, "width", -1, &t->label_width) && Attribute(a, "height", -1, &t->label_height);
  } else if (name == QLatin1String("Label-round")) {
    double radius = -1;
    t->shape_ok = Attribute(a, "radius", -1, &radius);
    // A round label is its diameter square. A missing radius leaves -1, which gives -2 for both
    // sizes.
    t->label_width = t->label_height = 2 * radius;
  } else {
    t->shape_ok = false;  // CD labels, continuous tape, paths
  }
}

// nx and ny must be present integers; the offsets and pitches default to 0. Each Layout element is
// counted so that templates with several layouts can be rejected.
void ReadLayout(const QXmlStreamReader& xml, TemplateText* t) {
  ++t->layouts;
  const QXmlStreamAttributes a = xml.attributes();
  t->layout_ok = Whole(a.value(QLatin1String("nx")), &t->nx) &&
                 Whole(a.value(QLatin1String("ny")), &t->ny) && Attribute(a, "x0", 0, &t->x0) &&
                 Attribute(a, "y0", 0, &t->y0) && Attribute(a, "dx", 0, &t->dx) &&
                 Attribute(a, "dy", 0, &t->dy);
}

// Label pitches a little under the label's size are rounding in the template's units.
double Gap(double pitch, double size, int count) {
  // With a single label in a direction, the pitch is meaningless, so the gap is 0. Traces: pitch
  // 66, size 63.5 gives 2.5; pitch 38.05, size 38.1 gives -0.05, read as 0; pitch 30, size 38
  // gives -8, which Fits then rejects.
  if (count <= 1) return 0;
  const double gap = pitch - size;
  return gap < 0 && gap > -0.1 ? 0 : gap;
}

}  // namespace

// With ',' as the separator, a 33.3 mm label reads "33,3". The count picks the singular word only
// for exactly one label, and the paper name is appended for anything but A4.
std::string LabelSheet::Title(char decimal_separator) const {
  std::string title = maker + " " + code + ": " + Millimetres(label_width, decimal_separator) +
                      " x " + Millimetres(label_height, decimal_separator) + " mm, " +
                      std::to_string(labels()) + (labels() == 1 ? " etiqueta" : " etiquetas") +
                      " (" + std::to_string(columns) + " x " + std::to_string(rows) + ")";
  if (paper != "A4") title += ", " + paper;
  return title;
}

bool LabelSheet::Fits() const {
  const auto in = [](double v, double low, double high) { return v >= low && v <= high; };
  if (!in(paper_width, report::kMinPageMm, report::kMaxPageMm) ||
      !in(paper_height, report::kMinPageMm, report::kMaxPageMm) ||
      !in(label_width, report::kMinLabelMm, report::kMaxPageMm) ||
      !in(label_height, report::kMinLabelMm, report::kMaxPageMm) || columns < 1 ||
      columns > report::kMaxGrid || rows < 1 || rows > report::kMaxGrid ||
      !in(left_margin, 0, paper_width) || !in(top_margin, 0, paper_height) ||
      !in(column_gap, 0, report::kMaxPageMm) || !in(row_gap, 0, report::kMaxPageMm)) {
    return false;
  }
  // Half a millimetre of tolerance for sizes rounded in the makers' tables.
  const double right = left_margin + columns * label_width + (columns - 1) * column_gap;
  const double bottom = top_margin + rows * label_height + (rows - 1) * row_gap;
  return right <= paper_width + 0.5 && bottom <= paper_height + 0.5;
}

// The table is built once on the first call and returned by reference. Every entry keeps the
// default A4 paper.
const std::vector<LabelSheet>& BuiltInSheets() {
  // Label size, columns and rows, where the first label starts (left, top) and the gaps between
  // labels, in millimetres, as the makers publish them for their A4 sheets.
  static const std::vector<LabelSheet> sheets = {
      Sheet("Apli", "01271", "Etiquetas multiuso", 70, 30, 3, 9, 0, 13.5),
      Sheet("Apli", "01273", "Etiquetas multiuso", 70, 37, 3, 8, 0, 0.5),
      Sheet("Apli", "01293", "Etiquetas multiuso", 70, 33.3, 3, 8, 0, 15.3),
      Sheet("Avery", "L7159", "Etiquetas de direcciones", 63.5, 33.9, 3, 8, 7.21, 12.9, 2.54),
      Sheet("Avery", "L7160", "Etiquetas de direcciones", 63.5, 38.1, 3, 7, 7.21, 15.15, 2.54),
      Sheet("Avery", "L7161", "Etiquetas de direcciones", 63.5, 46.6, 3, 6, 7.21, 8.7, 2.54),
      Sheet("Avery", "L7162", "Etiquetas de direcciones", 99.1, 33.9, 2, 8, 4.65, 12.9, 2.5),
      Sheet("Avery", "L7163", "Etiquetas de direcciones", 99.1, 38.1, 2, 7, 4.65, 15.15, 2.5),
      Sheet("Avery", "L7165", "Etiquetas de envío", 99.1, 67.7, 2, 4, 4.65, 13.1, 2.5),
      Sheet("Avery", "L7173", "Etiquetas de envío", 99.1, 57, 2, 5, 4.65, 6, 2.5),
      Sheet("Avery", "L7651", "Mini etiquetas", 38.1, 21.2, 5, 13, 4.75, 10.7, 2.5),
      Sheet("Avery Zweckform", "3420", "Etiquetas multiuso", 70, 16.9, 3, 17, 0, 4.85),
      Sheet("Avery Zweckform", "3422", "Etiquetas multiuso", 70, 35, 3, 8, 0, 8.5),
      Sheet("Avery Zweckform", "3424", "Etiquetas multiuso", 105, 48, 2, 6, 0, 4.5),
      Sheet("Avery Zweckform", "3425", "Etiquetas multiuso", 105, 57, 2, 5, 0, 6),
      Sheet("Avery Zweckform", "3426", "Etiquetas multiuso", 105, 70, 2, 4, 0, 8.5),
      Sheet("Avery Zweckform", "3427", "Etiquetas multiuso", 105, 74, 2, 4, 0, 0.5),
      Sheet("Avery Zweckform", "3474", "Etiquetas multiuso", 70, 37, 3, 8, 0, 0.5),
      Sheet("Avery Zweckform", "3475", "Etiquetas multiuso", 70, 36, 3, 8, 0, 4.5),
      Sheet("Avery Zweckform", "3477", "Etiquetas de direcciones", 105, 41, 2, 7, 0, 5),
      Sheet("Avery Zweckform", "3478", "Hoja completa A4", 210, 297, 1, 1, 0, 0),
      Sheet("Avery Zweckform", "3481", "Etiquetas multiuso", 70, 41, 3, 7, 0, 5),
      Sheet("Avery Zweckform", "3483", "Etiquetas de envío A6", 105, 148, 2, 2, 0, 0.5),
      Sheet("Avery Zweckform", "3484", "Etiquetas multiuso", 105, 37, 2, 8, 0, 0.5),
      Sheet("Avery Zweckform", "3490", "Etiquetas para copiadora", 70, 36, 3, 8, 0, 4.5),
      Sheet("Avery Zweckform", "3651", "Etiquetas multiuso", 52.5, 29.7, 4, 10, 0, 0),
      Sheet("Avery Zweckform", "3652", "Etiquetas multiuso", 70, 42.3, 3, 7, 0, 0.45),
      Sheet("Avery Zweckform", "3655", "Etiquetas de envío A5", 210, 148, 1, 2, 0, 0.5),
      Sheet("Avery Zweckform", "3659", "Etiquetas de direcciones", 97, 42.3, 2, 6, 8, 21.6),
      Sheet("Avery Zweckform", "3666", "Etiquetas multiuso", 38, 21.2, 5, 13, 10, 10.7),
      Sheet("Avery Zweckform", "3667", "Etiquetas multiuso", 48.5, 16.9, 4, 16, 8, 13.3),
      Sheet("Avery Zweckform", "3669", "Etiquetas multiuso", 70, 50.8, 3, 5, 0, 21.5),
      Sheet("Avery Zweckform", "4780", "Etiquetas multiuso", 48.5, 25.4, 4, 10, 8, 21.5),
      Sheet("Herma", "4098", "Etiquetas multiuso", 63.5, 29.6, 3, 9, 7.8, 15.5, 3),
      Sheet("Herma", "4103", "Etiquetas multiuso", 63.5, 38.1, 3, 7, 6.75, 15.5, 3),
      Sheet("Herma", "4457", "Etiquetas multiuso", 105, 48, 2, 6, 0, 4.5),
      Sheet("Herma", "4464", "Etiquetas de direcciones", 70, 37, 3, 8, 0, 0.5),
      Sheet("Herma", "4606", "Etiquetas multiuso", 38, 21.2, 5, 13, 9.5, 10.5),
      Sheet("Herma", "4607", "Etiquetas multiuso", 48.3, 16.9, 4, 16, 8.5, 14),
      Sheet("Herma", "4614", "Etiquetas multiuso", 66, 33.8, 3, 8, 5.7, 13),
      Sheet("Herma", "4620", "Etiquetas de direcciones", 105, 37, 2, 8, 0, 0.5),
      Sheet("Herma", "4625", "Etiquetas de direcciones", 105, 42.3, 2, 7, 0, 0.45),
  };
  return sheets;
}

std::vector<PaperSize> ParsePaperSizes(std::string_view xml_text) {
  // The built-in sizes come first. A file entry with an id already listed is ignored rather than
  // replacing it, so ids stay unique. An empty text, as LabelCatalogue passes when the file cannot
  // be read, leaves just these six.
  std::vector<PaperSize> papers = {{"A4", 210, 297},
                                   {"A5", 148, 210},
                                   {"A3", 297, 420},
                                   {"A6", 105, 148},
                                   {"US-Letter", 215.9, 279.4},
                                   {"US-Legal", 215.9, 355.6}};
  QXmlStreamReader xml(QByteArray(xml_text.data(), static_cast<qsizetype>(xml_text.size())));
  // Visits start elements at any depth; when readNextStartElement stops at an end element, the
  // loop steps past it with readNext instead of quitting early.
  while (xml.readNextStartElement() || !xml.atEnd()) {
    if (!xml.isStartElement()) {
      xml.readNext();
      continue;
    }
    if (xml.name() == QLatin1String("Paper-size")) {
      const QXmlStreamAttributes a = xml.attributes();
      PaperSize paper;
      paper.id = Text(a, "id");
      // An entry needs an id and positive width and height; the -1 fallbacks make missing sizes
      // fail the positivity test.
      if (!paper.id.empty() && Attribute(a, "width", -1, &paper.width) &&
          Attribute(a, "height", -1, &paper.height) && paper.width > 0 && paper.height > 0) {
        const auto known = std::find_if(papers.begin(), papers.end(),
                                        [&](const PaperSize& p) { return p.id == paper.id; });
        if (known == papers.end()) papers.push_back(paper);
      }
    }
    // On malformed XML, reading stops but the sizes gathered so far are kept.
    if (xml.hasError()) break;
  }
  return papers;
}

bool ParseGlabelsTemplates(std::string_view xml_text, const std::vector<PaperSize>& papers,
                           const std::string& source, std::vector<LabelSheet>* sheets,
                           std::string* error) {
  QXmlStreamReader xml(QByteArray(xml_text.data(), static_cast<qsizetype>(xml_text.size())));
  // The first element must be the Glabels-templates root, or the whole text is refused with a
  // reason.
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("Glabels-templates")) {
    *error = source + ": not a gLabels template file";
    return false;
  }
  std::vector<TemplateText> templates;
  TemplateText* current = nullptr;
  // Depth counts from the root's children: Template at 1, its Label-* shapes at 2, and a Layout
  // nested in a shape at 3. Elements elsewhere are passed over.
  int depth = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      ++depth;
      const QStringView name = xml.name();
      if (depth == 1 && name == QLatin1String("Template")) {
        // current is re-pointed at the new back element right after each emplace_back, so growth
        // of the vector never leaves it dangling. The map below takes pointers only after the
        // vector stops growing.
        templates.emplace_back();
        current = &templates.back();
        const QXmlStreamAttributes a = xml.attributes();
        current->brand = Text(a, "brand");
        current->part = Text(a, "part");
        current->description = Text(a, "description");
        // Some templates carry their description only under "_description".
        if (current->description.empty()) current->description = Text(a, "_description");
        current->equiv = Text(a, "equiv");
        current->paper = Text(a, "size");
        // For a custom size, the width and height come from the template's own attributes. A named
        // size found in papers copies its dimensions; an unknown name leaves 0.
        if (current->paper == "Other" || current->paper == "other" || current->paper.empty()) {
          if (!Attribute(a, "width", -1, &current->paper_width) ||
              !Attribute(a, "height", -1, &current->paper_height)) {
            current->paper_width = current->paper_height = -1;
          }
        } else {
          for (const PaperSize& paper : papers) {
            if (paper.id == current->paper) {
              current->paper_width = paper.width;
              current->paper_height = paper.height;
            }
          }
        }
      } else if (current != nullptr && depth == 2 && name.startsWith(QLatin1String("Label-"))) {
        ReadShape(xml, current);
      } else if (current != nullptr && depth == 3 && name == QLatin1String("Layout")) {
        ReadLayout(xml, current);
      }
    } else if (xml.isEndElement()) {
      // The end of a depth-1 element closes the Template, so later shapes and layouts are not
      // attached to it.
      if (depth == 1) current = nullptr;
      --depth;
    }
  }
  // A parse error anywhere discards every template of the file, including those completed before
  // it, and leaves sheets untouched.
  if (xml.hasError()) {
    *error = source + ", line " + std::to_string(xml.lineNumber()) + ": " +
             xml.errorString().toStdString();
    return false;
  }
  // A template that repeats another takes its label and layout under its own product code.
  std::map<std::string, const TemplateText*> by_part;
  for (const TemplateText& t : templates) {
    if (t.equiv.empty()) by_part[Lower(t.brand) + "\n" + t.part] = &t;
  }
  for (const TemplateText& t : templates) {
    const TemplateText* shape = &t;
    if (!t.equiv.empty()) {
      // An equivalent whose target is missing is skipped.
      const auto it = by_part.find(Lower(t.brand) + "\n" + t.equiv);
      if (it == by_part.end()) continue;
      shape = it->second;
    }
    // An equivalent takes its paper, shape and layout from the target, but keeps its own brand,
    // part and, when present, its description.
    const double paper_width = t.equiv.empty() ? t.paper_width : shape->paper_width;
    const double paper_height = t.equiv.empty() ? t.paper_height : shape->paper_height;
    if (shape->shapes != 1 || !shape->shape_ok || shape->layouts != 1 || !shape->layout_ok ||
        t.brand.empty() || t.part.empty() || paper_width <= 0 || paper_height <= 0) {
      continue;
    }
    LabelSheet sheet;
    sheet.maker = t.brand;
    sheet.code = t.part;
    sheet.description = t.description.empty() ? shape->description : t.description;
    sheet.paper = t.equiv.empty() ? t.paper : shape->paper;
    // A custom paper is named from its size, e.g. 100 by 150 gives "100 x 150 mm".
    if (sheet.paper.empty() || sheet.paper == "Other" || sheet.paper == "other") {
      sheet.paper = Millimetres(paper_width, '.') + " x " + Millimetres(paper_height, '.') + " mm";
    }
    sheet.paper_width = paper_width;
    sheet.paper_height = paper_height;
    sheet.label_width = shape->label_width;
    sheet.label_height = shape->label_height;
    sheet.columns = shape->nx;
    sheet.rows = shape->ny;
    sheet.left_margin = shape->x0;
    sheet.top_margin = shape->y0;
    sheet.column_gap = Gap(shape->dx, shape->label_width, shape->nx);
    sheet.row_gap = Gap(shape->dy, shape->label_height, shape->ny);
    sheet.source = source;
    // Sheets are appended to whatever sheets already holds; Fits is the final filter.
    if (sheet.Fits()) sheets->push_back(std::move(sheet));
  }
  return true;
}

std::vector<std::string> GlabelsTemplateFolders() {
  std::vector<std::string> folders;
  // A fixed set of system paths; only those that exist at call time are returned.
  for (const char* folder :
       {"/usr/share/glabels-qt/templates", "/usr/share/libglabels-3.0/templates",
        "/usr/share/glabels/templates", "/usr/local/share/glabels-qt/templates",
        "/usr/local/share/libglabels-3.0/templates"}) {
    if (QDir(QLatin1String(folder)).exists()) folders.emplace_back(folder);
  }
  return folders;
}

std::vector<LabelSheet> LabelCatalogue(const std::vector<std::string>& folders) {
  // Built-in sheets come first, so they win over gLabels duplicates.
  std::vector<LabelSheet> catalogue = BuiltInSheets();
  std::vector<LabelSheet> found;
  const auto read = [](const QString& path, std::string* text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // At most 16 MiB (16 << 20 bytes) of a file is read.
    const QByteArray bytes = file.read(16 << 20);
    text->assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
  };
  for (const std::string& folder : folders) {
    const QDir dir(QString::fromStdString(folder));
    std::string text;
    // Paper sizes are per folder. A missing paper-sizes.xml yields the built-in sizes only, and
    // text is reused for each template file.
    std::vector<PaperSize> papers =
        ParsePaperSizes(read(dir.filePath(QStringLiteral("paper-sizes.xml")), &text) ? text : "");
    const QStringList files =
        dir.entryList({QStringLiteral("*-templates.xml")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
      const QString path = dir.filePath(name);
      std::string error;
      // Parse errors are ignored; the file simply adds no sheets.
      if (read(path, &text))
        ParseGlabelsTemplates(text, papers, path.toStdString(), &found, &error);
    }
  }
  // Sheets are treated as the same when the code, label size and grid match. The maker and paper
  // are not compared.
  const auto same = [](const LabelSheet& a, const LabelSheet& b) {
    return a.code == b.code && Near(a.label_width, b.label_width) &&
           Near(a.label_height, b.label_height) && a.columns == b.columns && a.rows == b.rows;
  };
  // Sorted by case-insensitive maker, then by code as written. The stable sort keeps folder and
  // file order among equal keys, so the first one found is the one kept below.
  std::stable_sort(found.begin(), found.end(), [](const LabelSheet& a, const LabelSheet& b) {
    const std::string ma = Lower(a.maker), mb = Lower(b.maker);
    return ma != mb ? ma < mb : a.code < b.code;
  });
  for (LabelSheet& sheet : found) {
    const bool known = std::any_of(catalogue.begin(), catalogue.end(),
                                   [&](const LabelSheet& s) { return same(s, sheet); });
    // The catalogue grows as sheets are appended, so a later duplicate among the found sheets is
    // dropped too, not only copies of built-in ones.
    if (!known) catalogue.push_back(std::move(sheet));
  }
  return catalogue;
}

// The right and bottom margins are whatever the grid leaves of the paper. For Avery L7160 they are
// 210 − 202.79 = 7.21 and 297 − 281.85 = 15.15. A grid that overruns the paper clamps to 0.
void ApplySheet(const LabelSheet& sheet, report::Layout* layout) {
  report::PageSetup& page = layout->page;
  page.width = sheet.paper_width;
  page.height = sheet.paper_height;
  page.left_margin = sheet.left_margin;
  page.top_margin = sheet.top_margin;
  const double used_width = sheet.left_margin + sheet.columns * sheet.label_width +
                            (sheet.columns - 1) * sheet.column_gap;
  const double used_height =
      sheet.top_margin + sheet.rows * sheet.label_height + (sheet.rows - 1) * sheet.row_gap;
  page.right_margin = std::max(0.0, sheet.paper_width - used_width);
  page.bottom_margin = std::max(0.0, sheet.paper_height - used_height);
  // Sizes rounded in the makers' tables may add up to a hair over the sheet.
  if (page.left_margin + page.right_margin >= page.width) page.right_margin = 0;
  if (page.top_margin + page.bottom_margin >= page.height) page.bottom_margin = 0;
  report::LabelSettings& labels = layout->labels;
  labels.enabled = true;
  labels.label_width = sheet.label_width;
  labels.label_height = sheet.label_height;
  labels.columns = sheet.columns;
  labels.rows = sheet.rows;
  labels.column_gap = sheet.column_gap;
  labels.row_gap = sheet.row_gap;
  // Only the first detail band is resized to one label's height; a layout without one gets a new
  // detail band appended.
  for (report::Band& band : layout->bands) {
    if (band.type == report::BandType::rbDetail) {
      band.height = report::MmToDesign(sheet.label_height);
      return;
    }
  }
  report::Band detail;
  detail.type = report::BandType::rbDetail;
  detail.height = report::MmToDesign(sheet.label_height);
  layout->bands.push_back(detail);
}

// The first match wins, and built-in sheets come first in a catalogue from LabelCatalogue. Right
// and bottom margins and the paper name are not compared, since ApplySheet derives them.
int FindSheet(const std::vector<LabelSheet>& catalogue, const report::Layout& layout) {
  const report::LabelSettings& labels = layout.labels;
  const report::PageSetup& page = layout.page;
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const LabelSheet& s = catalogue[i];
    if (Near(s.paper_width, page.width) && Near(s.paper_height, page.height) &&
        Near(s.label_width, labels.label_width) && Near(s.label_height, labels.label_height) &&
        s.columns == labels.columns && s.rows == labels.rows &&
        Near(s.left_margin, page.left_margin) && Near(s.top_margin, page.top_margin) &&
        Near(s.column_gap, labels.column_gap) && Near(s.row_gap, labels.row_gap)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace rotu::designer
