// Laying out and painting reports: label placement on the sheet, list bands and page breaks,
// and the text of controls where the layout puts it.
#include "report/renderer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "platform/paths.h"
#include "report/layout_file.h"
#include "report/report_support.h"
#include "support/temp_dir.h"

namespace rotu::report {
namespace {

using testing::ImagePages;
using testing::MemoryRegistry;
using testing::MemorySource;
using testing::PdfWords;

std::vector<std::vector<FieldValue>> NumberedRows(int count) {
  std::vector<std::vector<FieldValue>> rows;
  for (int i = 1; i <= count; ++i)
    rows.push_back({FieldValue::Number(i)});
  return rows;
}

void AddTable(MemoryRegistry& tables, const std::string& name, int records) {
  tables.Add(name, std::make_unique<MemorySource>(std::vector<FieldInfo>{{"CODIGO", 'N', 6, 0}},
                                                  NumberedRows(records)));
}

Control SolidBox(double left, double top, double width, double height, TColor colour) {
  Control box = NewControl(ControlClass::kShape);
  box.left = left;
  box.top = top;
  box.width = width;
  box.height = height;
  box.pen_width = 0;
  box.brush_style = BrushStyle::bsSolid;
  box.brush_color = colour;
  return box;
}

TEST(LabelPlacement, AcrossThenDownFromTheFirstLabel) {
  LabelSettings sheet;
  sheet.columns = 3;
  sheet.rows = 8;
  struct Case {
    int first;
    int64_t n;
    LabelCell cell;
  };
  const Case cases[] = {
      {1, 0, {0, 0, 0}},  {1, 1, {0, 1, 0}},          {1, 3, {0, 0, 1}},  {1, 23, {0, 2, 7}},
      {1, 24, {1, 0, 0}}, {5, 0, {0, 1, 1}},          {5, 19, {0, 2, 7}}, {5, 20, {1, 0, 0}},
      {24, 0, {0, 2, 7}}, {24, 1, {1, 0, 0}},  // the last position of the sheet
      {25, 0, {0, 0, 0}}, {30, 0, {0, 2, 1}},  // beyond the sheet: counted from its start again
      {0, 0, {0, 0, 0}},  {1, 240000, {10000, 0, 0}},
  };
  for (const Case& c : cases) {
    const LabelCell cell = PlaceLabel(sheet, c.first, c.n);
    EXPECT_EQ(cell.sheet, c.cell.sheet) << c.first << " " << c.n;
    EXPECT_EQ(cell.column, c.cell.column) << c.first << " " << c.n;
    EXPECT_EQ(cell.row, c.cell.row) << c.first << " " << c.n;
  }
  sheet.order = LabelOrder::loDownThenAcross;
  EXPECT_EQ(PlaceLabel(sheet, 1, 1).row, 1);
  EXPECT_EQ(PlaceLabel(sheet, 1, 8).column, 1);
  EXPECT_EQ(PlaceLabel(sheet, 1, 8).row, 0);
}

// A 3 x 2 sheet of 30 x 25 mm labels inside 5 mm margins; every label a black box.
Layout BoxSheet() {
  Layout layout;
  layout.data_set = "TB_REPORTES_ART";
  layout.page = {100, 60, 5, 5, 5, 5};
  layout.labels = {true, 30, 25, 3, 2, 0, 0, LabelOrder::loAcrossThenDown, 1, 1};
  Band detail;
  detail.type = BandType::rbDetail;
  detail.height = MmToDesign(25);
  detail.controls.push_back(SolidBox(10, 10, MmToDesign(30) - 20, MmToDesign(25) - 20, 0));
  layout.bands.push_back(detail);
  return layout;
}

// Which cells of each page hold a label, row by row: "..XX|XX" style, one string per page.
std::vector<std::string> Occupancy(const Layout& layout, const std::vector<QImage>& pages) {
  std::vector<std::string> out;
  for (const QImage& page : pages) {
    std::string cells;
    for (int r = 0; r < layout.labels.rows; ++r) {
      if (r > 0) cells += '|';
      for (int c = 0; c < layout.labels.columns; ++c) {
        const double x = layout.page.left_margin + (c + 0.5) * layout.labels.label_width;
        const double y = layout.page.top_margin + (r + 0.5) * layout.labels.label_height;
        const QRgb pixel =
            page.pixel(static_cast<int>(MmToDesign(x)), static_cast<int>(MmToDesign(y)));
        cells += qGray(pixel) < 128 ? 'X' : '.';
      }
    }
    out.push_back(cells);
  }
  return out;
}

TEST(LabelSheet, LabelsFillTheSheetFromTheFirstPosition) {
  struct Case {
    const char* name;
    int records;
    int first;
    int count;
    LabelOrder order;
    std::vector<std::string> pages;
  };
  const std::vector<Case> cases = {
      {"first label 3", 8, 3, 1, LabelOrder::loAcrossThenDown, {"..X|XXX", "XXX|X.."}},
      {"two per record", 3, 1, 2, LabelOrder::loAcrossThenDown, {"XXX|XXX"}},
      {"copies over the end of a sheet",
       4,
       5,
       4,
       LabelOrder::loAcrossThenDown,
       {"...|.XX", "XXX|XXX", "XXX|XXX", "XX.|..."}},
      {"a full sheet and one", 7, 1, 1, LabelOrder::loAcrossThenDown, {"XXX|XXX", "X..|..."}},
      {"down then across", 2, 2, 1, LabelOrder::loDownThenAcross, {".X.|X.."}},
      {"beyond the sheet", 1, 8, 1, LabelOrder::loAcrossThenDown, {".X.|..."}},
      {"empty table", 0, 1, 1, LabelOrder::loAcrossThenDown, {}},
  };
  for (const Case& c : cases) {
    Layout layout = BoxSheet();
    layout.labels.first_label = c.first;
    layout.labels.label_count = c.count;
    layout.labels.order = c.order;
    MemoryRegistry tables;
    AddTable(tables, "TB_REPORTES_ART", c.records);
    ImagePages pages;
    RenderStats stats;
    std::string error;
    ASSERT_TRUE(RenderReport(layout, tables, pages, RenderOptions{}, &stats, &error)) << error;
    EXPECT_EQ(Occupancy(layout, pages.images()), c.pages) << c.name;
    EXPECT_EQ(stats.pages, static_cast<int>(c.pages.size())) << c.name;
    EXPECT_EQ(stats.records, c.records) << c.name;
    EXPECT_EQ(stats.labels, c.records * c.count) << c.name;
    EXPECT_TRUE(pages.finished()) << c.name;
  }
}

TEST(LabelSheet, FirstLabelOfThePrintAndPrintingWhenEmpty) {
  Layout layout = BoxSheet();
  layout.labels.first_label = 3;
  MemoryRegistry tables;
  AddTable(tables, "TB_REPORTES_ART", 1);
  AddTable(tables, "TB_VACIA", 0);
  RenderOptions options;
  options.first_label = 6;  // the position chosen for this print wins over the layout's
  ImagePages pages;
  RenderStats stats;
  std::string error;
  ASSERT_TRUE(RenderReport(layout, tables, pages, options, &stats, &error)) << error;
  EXPECT_EQ(Occupancy(layout, pages.images()), (std::vector<std::string>{"...|..X"}));

  layout.data_set = "TB_VACIA";
  layout.print_if_empty = true;
  ImagePages empty;
  ASSERT_TRUE(RenderReport(layout, tables, empty, options, &stats, &error)) << error;
  EXPECT_EQ(Occupancy(layout, empty.images()), (std::vector<std::string>{"...|..."}));

  // A layout that names no table prints its label once.
  layout.data_set.clear();
  ImagePages once;
  ASSERT_TRUE(RenderReport(layout, tables, once, RenderOptions{}, &stats, &error)) << error;
  EXPECT_EQ(Occupancy(layout, once.images()), (std::vector<std::string>{"..X|..."}));

  layout.data_set = "TB_NADA";
  ImagePages none;
  EXPECT_FALSE(RenderReport(layout, tables, none, RenderOptions{}, &stats, &error));
  EXPECT_EQ(error, "there is no table component named TB_NADA");
  EXPECT_EQ(none.pages(), 0);
}

// Band colours for the list tests.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kMagenta = 0xFF00FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kCyan = 0xFFFF00;
constexpr TColor kYellow = 0x00FFFF;

Band ColouredBand(BandType type, double height, TColor colour) {
  Band band;
  band.type = type;
  band.height = height;
  band.controls.push_back(SolidBox(0, 0, 100, height, colour));
  return band;
}

// A 100 x 100 mm page inside 10 mm margins; each band a box of its own colour, each detail
// starting with a black line of 2 pixels so that details can be counted.
Layout ColouredList(double detail_height = 30) {
  Layout layout;
  layout.data_set = "TB_ARTICULOS";
  layout.page = {100, 100, 10, 10, 10, 10};
  layout.bands.push_back(ColouredBand(BandType::rbPageHeader, 20, kRed));
  layout.bands.push_back(ColouredBand(BandType::rbTitle, 10, kMagenta));
  layout.bands.push_back(ColouredBand(BandType::rbColumnHeader, 15, kGreen));
  Band detail = ColouredBand(BandType::rbDetail, detail_height, kBlue);
  detail.controls.push_back(SolidBox(0, 0, 100, 2, 0));
  layout.bands.push_back(detail);
  layout.bands.push_back(ColouredBand(BandType::rbSummary, 25, kCyan));
  layout.bands.push_back(ColouredBand(BandType::rbPageFooter, 20, kYellow));
  return layout;
}

// The bands down a page: one letter per run of colour (H header, T title, C column header, D
// detail, S summary, F footer), details counted by their black line.
std::string BandsDown(const QImage& page) {
  const int x = static_cast<int>(MmToDesign(10)) + 50;
  std::string out;
  QRgb previous = qRgb(255, 255, 255);
  for (int y = 0; y < page.height(); ++y) {
    const QRgb pixel = page.pixel(x, y) & 0xFFFFFF;
    if (pixel == previous) continue;
    previous = pixel;
    const QColor c(pixel);
    if (c == QColor(255, 0, 0))
      out += 'H';
    else if (c == QColor(255, 0, 255))
      out += 'T';
    else if (c == QColor(0, 255, 0))
      out += 'C';
    else if (c == QColor(0, 0, 0))
      out += 'D';
    else if (c == QColor(0, 255, 255))
      out += 'S';
    else if (c == QColor(255, 255, 0))
      out += 'F';
  }
  return out;
}

TEST(ListReport, BandsAndPageBreaks) {
  struct Case {
    const char* name;
    int records;
    bool print_if_empty;
    std::vector<std::string> pages;
  };
  // Page 1 holds 7 details under its headers, later pages 8 (no title).
  const std::vector<Case> cases = {
      {"one page", 3, false, {"HTCDDDSF"}},
      {"a break", 12, false, {"HTCDDDDDDDF", "HCDDDDDSF"}},
      {"summary on a page of its own", 15, false, {"HTCDDDDDDDF", "HCDDDDDDDDF", "HCSF"}},
      {"empty", 0, false, {}},
      {"empty, printed", 0, true, {"HTCSF"}},
  };
  for (const Case& c : cases) {
    Layout layout = ColouredList();
    layout.print_if_empty = c.print_if_empty;
    MemoryRegistry tables;
    AddTable(tables, "TB_ARTICULOS", c.records);
    ImagePages pages;
    RenderStats stats;
    std::string error;
    ASSERT_TRUE(RenderReport(layout, tables, pages, RenderOptions{}, &stats, &error)) << error;
    std::vector<std::string> bands;
    for (const QImage& page : pages.images())
      bands.push_back(BandsDown(page));
    EXPECT_EQ(bands, c.pages) << c.name;
  }

  // Where the bands go: the page header at the top margin, the footer on the bottom margin.
  Layout layout = ColouredList();
  MemoryRegistry tables;
  AddTable(tables, "TB_ARTICULOS", 1);
  ImagePages pages;
  RenderStats stats;
  std::string error;
  ASSERT_TRUE(RenderReport(layout, tables, pages, RenderOptions{}, &stats, &error)) << error;
  const QImage& page = pages.images().at(0);
  const int x = static_cast<int>(MmToDesign(10)) + 50;
  const int top = static_cast<int>(std::ceil(MmToDesign(10)));
  const int bottom = static_cast<int>(MmToDesign(90));
  EXPECT_EQ(QColor(page.pixel(x, top - 1)), QColor(Qt::white));
  EXPECT_EQ(QColor(page.pixel(x, top + 1)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(page.pixel(x, bottom - 1)), QColor(255, 255, 0));
  EXPECT_EQ(QColor(page.pixel(x, bottom + 1)), QColor(Qt::white));
}

TEST(ListReport, ABandTallerThanThePageDoesNotStopThePrint) {
  Layout layout = ColouredList(1000);
  MemoryRegistry tables;
  AddTable(tables, "TB_ARTICULOS", 2);
  ImagePages pages;
  RenderStats stats;
  std::string error;
  ASSERT_TRUE(RenderReport(layout, tables, pages, RenderOptions{}, &stats, &error)) << error;
  EXPECT_EQ(stats.pages, 3);  // one page per detail, then the summary
}

// A text control printing `field` of the table (or system data) at a spot of its band.
Control TextAt(double left, double top, const std::string& field, SysData sys = SysData::qrsDate,
               bool system = false) {
  Control text = NewControl(system ? ControlClass::kSysData : ControlClass::kDBText);
  text.left = left;
  text.top = top;
  text.width = 60;
  text.height = 14;
  text.sys_data = sys;
  if (!system) {
    text.data_set = "TB_ARTICULOS";
    text.data_field = field;
  }
  return text;
}

// Any page of a report paints alone, in any order, exactly as the whole print paints it: labels
// whose copies run over the end of a sheet, details that move to the next page, the summary on
// a page of its own, the page and record numbers of the footer.
TEST(ReportPages, EachPagePaintsAloneAsThePrintPaintsIt) {
  struct Case {
    const char* name;
    Layout layout;
    int records;
  };
  std::vector<Case> cases;
  for (const auto& [first, count, records] :
       std::vector<std::tuple<int, int, int>>{{3, 1, 8}, {5, 4, 4}, {1, 1, 6}, {2, 1, 0}}) {
    Layout sheet = BoxSheet();
    sheet.data_set = "TB_ARTICULOS";
    sheet.labels.first_label = first;
    sheet.labels.label_count = count;
    sheet.bands[0].controls.push_back(TextAt(2, 2, "CODIGO"));
    sheet.bands[0].controls.push_back(TextAt(2, 40, "", SysData::qrsDetailNo, true));
    cases.push_back({"labels", sheet, records});
  }
  for (const int records : {3, 12, 15, 0}) {
    Layout list = ColouredList();
    list.print_if_empty = records == 0;
    for (Band& band : list.bands) {
      if (band.type == BandType::rbDetail) band.controls.push_back(TextAt(120, 4, "CODIGO"));
      if (band.type == BandType::rbPageFooter) {
        band.controls.push_back(TextAt(120, 2, "", SysData::qrsPageNumber, true));
        band.controls.push_back(TextAt(200, 2, "", SysData::qrsDetailNo, true));
      }
      if (band.type == BandType::rbSummary) band.controls.push_back(TextAt(120, 2, "CODIGO"));
    }
    cases.push_back({"list", list, records});
  }
  Layout lone = BoxSheet();
  lone.data_set.clear();
  cases.push_back({"no table", lone, 0});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.records) + " records");
    MemoryRegistry tables;
    AddTable(tables, "TB_ARTICULOS", c.records);
    ImagePages whole;
    RenderStats stats;
    std::string error;
    ASSERT_TRUE(RenderReport(c.layout, tables, whole, RenderOptions{}, &stats, &error)) << error;

    // Counted a page at a time, then painted from the last page to the first.
    ReportPages pages(c.layout, tables, RenderOptions{});
    ASSERT_TRUE(pages.Open(&error)) << error;
    for (int known = 0; !pages.complete(); ++known) {
      EXPECT_EQ(pages.page_count(), known);
      ASSERT_TRUE(pages.LayOut(1, &error)) << error;
    }
    EXPECT_EQ(pages.page_count(), stats.pages);
    EXPECT_EQ(pages.records(), stats.records);
    EXPECT_EQ(pages.labels(), stats.labels);
    for (int index = pages.page_count() - 1; index >= 0; --index) {
      ImagePages one;
      ASSERT_TRUE(pages.PaintPage(index, one, &error)) << error;
      ASSERT_EQ(one.pages(), 1);
      EXPECT_TRUE(one.images()[0] == whole.images()[static_cast<size_t>(index)])
          << "page " << index + 1;
    }
    ImagePages past;
    EXPECT_FALSE(pages.PaintPage(stats.pages, past, &error));

    // A page far ahead, asked for first: the pages before it are laid out on the way.
    if (stats.pages > 1) {
      ReportPages fresh(c.layout, tables, RenderOptions{});
      ASSERT_TRUE(fresh.Open(&error)) << error;
      ImagePages last;
      ASSERT_TRUE(fresh.PaintPage(stats.pages - 1, last, &error)) << error;
      EXPECT_TRUE(last.images()[0] == whole.images().back());
      ImagePages first;
      ASSERT_TRUE(fresh.PaintPage(0, first, &error)) << error;
      EXPECT_TRUE(first.images()[0] == whole.images().front());
    }
  }
}

TEST(ListReport, PicturesFromAFileOrAFieldInTheDataFolder) {
  rotu::testing::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("fotos").c_str(), 0755), 0);
  QImage red(4, 2, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(dir.File("fotos/rojo.png"))));

  Layout layout;
  layout.data_set = "TB_ARTICULOS";
  layout.page = {100, 100, 10, 10, 10, 10};
  Band detail;
  detail.type = BandType::rbDetail;
  detail.height = 40;
  Control fixed = NewControl(ControlClass::kImage);
  fixed.file_name = "fotos/rojo.png";
  fixed.stretch = true;
  fixed.width = 40;
  fixed.height = 20;
  detail.controls.push_back(fixed);
  Control bound = NewControl(ControlClass::kDBImage);
  bound.data_set = "TB_ARTICULOS";
  bound.data_field = "FOTO";
  bound.left = 100;
  bound.width = 40;
  bound.height = 40;  // the picture keeps its proportions: 40 x 20, centred
  detail.controls.push_back(bound);
  layout.bands.push_back(detail);

  MemoryRegistry tables;
  // Names as the Windows stations store them, and one that names no file.
  tables.Add("TB_ARTICULOS",
             std::make_unique<MemorySource>(
                 std::vector<FieldInfo>{{"FOTO", 'C', 50, 0}},
                 std::vector<std::vector<FieldValue>>{{FieldValue::Text("FOTOS\\ROJO.PNG")},
                                                      {FieldValue::Text("fotos\\nada.png")}}));
  RenderOptions options;
  options.data_folder = dir.path();
  ImagePages pages;
  RenderStats stats;
  std::string error;
  ASSERT_TRUE(RenderReport(layout, tables, pages, options, &stats, &error)) << error;
  ASSERT_EQ(pages.pages(), 1);
  const QImage& page = pages.images()[0];
  const int x0 = static_cast<int>(std::ceil(MmToDesign(10)));
  const int y0 = static_cast<int>(std::ceil(MmToDesign(10)));
  const auto colour = [&](int x, int y) { return QColor(page.pixel(x0 + x, y0 + y)); };
  EXPECT_EQ(colour(20, 10), QColor(Qt::red));          // the file, stretched
  EXPECT_EQ(colour(120, 15), QColor(Qt::red));         // the field's file, centred
  EXPECT_EQ(colour(120, 5), QColor(Qt::white));        // above the centred picture
  EXPECT_EQ(colour(20, 40 + 10), QColor(Qt::red));     // second record: the file again
  EXPECT_EQ(colour(120, 40 + 15), QColor(Qt::white));  // no such file: nothing
}

// Articles in memory for the price list.
std::unique_ptr<MemorySource> PriceTable(int count) {
  std::vector<std::vector<FieldValue>> rows;
  for (int i = 1; i <= count; ++i) {
    rows.push_back({FieldValue::Number(i), FieldValue::Text("84100000" + std::to_string(10000 + i)),
                    FieldValue::Text("Artículo número " + std::to_string(i)),
                    FieldValue::Number(i == 1 ? 1234.5 : i * 1.1)});
  }
  return std::make_unique<MemorySource>(std::vector<FieldInfo>{{"CODIGO", 'N', 6, 0},
                                                               {"REFERENCIA", 'C', 13, 0},
                                                               {"DESCRIPCIO", 'C', 80, 0},
                                                               {"PVP_EU", 'N', 9, 2}},
                                        std::move(rows));
}

// The words of the price list, by page, through an independent reader of the PDF.
TEST(ListReport, PriceListTextWhereTheLayoutPutsIt) {
  if (testing::FindOnPath("pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  Layout layout;
  std::string error;
  ASSERT_TRUE(
      LoadLayoutFile(std::string(ROTU_SOURCE_DIR) + "/layouts/PRECIOS.QRP", &layout, &error))
      << error;
  MemoryRegistry tables;
  tables.Add("TB_ARTICULOS", PriceTable(60));
  rotu::testing::TempDir dir;
  const std::string pdf = dir.File("precios.pdf");
  auto output = MakePdfOutput(pdf, layout.title);
  RenderOptions options;
  options.now = DateTime{2014, 3, 31, 10, 0, 0};
  RenderStats stats;
  ASSERT_TRUE(RenderReport(layout, tables, *output, options, &stats, &error)) << error;
  EXPECT_EQ(stats.records, 60);
  ASSERT_EQ(stats.pages, 2);

  const std::vector<testing::PdfWord> words = PdfWords(pdf);
  const auto line_of = [&](int page, double y) {
    std::string line;
    for (const auto& w : words) {
      if (w.page == page && std::abs((w.y_min + w.y_max) / 2 - y) < 1) {
        line += (line.empty() ? "" : " ") + w.text;
      }
    }
    return line;
  };
  const auto find = [&](int page, const std::string& text) -> const testing::PdfWord* {
    for (const auto& w : words) {
      if (w.page == page && w.text == text) return &w;
    }
    return nullptr;
  };
  // Points from the top left corner: the margins are 15 mm (42.5 points).
  const testing::PdfWord* title = find(1, "Lista");
  ASSERT_NE(title, nullptr);
  EXPECT_NEAR(title->x_min, 42.5, 1.0);
  // The page header: the title on the left margin, the date on the right one (15 mm + 680
  // pixels, in points).
  const double right_edge = 42.52 + 680 * 0.75;
  EXPECT_EQ(line_of(1, (title->y_min + title->y_max) / 2), "Lista de precios Fecha: 31/03/2014");
  const testing::PdfWord* date = find(1, "31/03/2014");
  ASSERT_NE(date, nullptr);
  EXPECT_NEAR(date->x_max, right_edge, 1.0);
  const testing::PdfWord* first = find(1, "1.234,50");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(line_of(1, (first->y_min + first->y_max) / 2),
            "1 8410000010001 Artículo número 1 1.234,50 €");
  // The price column is right-aligned on the same edge.
  const testing::PdfWord* euro = nullptr;
  for (const auto& w : words) {
    if (w.page == 1 && w.text == "€" && std::abs(w.y_min - first->y_min) < 1) euro = &w;
  }
  ASSERT_NE(euro, nullptr);
  EXPECT_NEAR(euro->x_max, right_edge, 1.0);
  EXPECT_NE(find(1, "Página"), nullptr);
  EXPECT_EQ(line_of(2, (find(2, "Página")->y_min + find(2, "Página")->y_max) / 2), "Página 2");
  const testing::PdfWord* total = find(2, "lista:");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(line_of(2, (total->y_min + total->y_max) / 2), "Artículos en la lista: 60");
  // The page and column headers print on every page, the summary on the last one only.
  EXPECT_NE(find(2, "Fecha:"), nullptr);
  EXPECT_NE(find(2, "Descripción"), nullptr);
  EXPECT_EQ(find(1, "lista:"), nullptr);
}

TEST(PageOutputs, APrinterThatIsNotThereAndPrintingToAFile) {
  Layout layout = BoxSheet();
  MemoryRegistry tables;
  AddTable(tables, "TB_REPORTES_ART", 7);
  RenderStats stats;
  std::string error;
  auto missing = MakePrinterOutput("no-such-printer-here", "x");
  EXPECT_FALSE(RenderReport(layout, tables, *missing, RenderOptions{}, &stats, &error));
  EXPECT_EQ(error, "there is no printer named \"no-such-printer-here\"");

  rotu::testing::TempDir dir;
  auto to_file = MakePrinterOutput("", "x", dir.File("job.pdf"));
  ASSERT_TRUE(RenderReport(layout, tables, *to_file, RenderOptions{}, &stats, &error)) << error;
  EXPECT_EQ(stats.pages, 2);
  const auto bytes = rotu::testing::ReadAll(dir.File("job.pdf"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");

  // Nothing to print: no file at all.
  AddTable(tables, "TB_VACIA", 0);
  layout.data_set = "TB_VACIA";
  auto pdf = MakePdfOutput(dir.File("empty.pdf"), "x");
  ASSERT_TRUE(RenderReport(layout, tables, *pdf, RenderOptions{}, &stats, &error)) << error;
  EXPECT_EQ(stats.pages, 0);
  EXPECT_NE(access(dir.File("empty.pdf").c_str(), F_OK), 0);
}

TEST(PageOutputs, AFailedPrintLeavesNoPdf) {
  Layout layout = BoxSheet();
  Control bad = NewControl(ControlClass::kDBText);
  bad.data_set = "TB_REPORTES_ART";
  bad.data_field = "NO_SUCH_FIELD";
  bad.name = "Precio";
  layout.bands[0].controls.push_back(bad);
  MemoryRegistry tables;
  AddTable(tables, "TB_REPORTES_ART", 3);
  rotu::testing::TempDir dir;
  auto pdf = MakePdfOutput(dir.File("x.pdf"), "x");
  RenderStats stats;
  std::string error;
  EXPECT_FALSE(RenderReport(layout, tables, *pdf, RenderOptions{}, &stats, &error));
  EXPECT_EQ(error, "Precio: the table TB_REPORTES_ART has no field \"NO_SUCH_FIELD\"");
  pdf.reset();
  EXPECT_NE(access(dir.File("x.pdf").c_str(), F_OK), 0);
  std::vector<std::string> names;
  EXPECT_EQ(platform::ListFiles(dir.path(), &names), platform::kOk);
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace rotu::report
