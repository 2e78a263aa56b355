// Pages on demand over a table the way the windows see it (an index order and a filter), and the
// one path prints and exports take: page ranges, and a cancelled or failed run that leaves no
// file behind.
#include "report/printing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dataset/tzdbf.h"
#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "platform/paths.h"
#include "report/dataset_source.h"
#include "report/layout_file.h"
#include "report/report_support.h"
#include "support/temp_dir.h"

namespace rotu::report {
namespace {

using testing::ImagePages;
using testing::MemoryRegistry;

// Labels of 3 x 2 on a small sheet, each printing its record's code and name.
Layout NameLabels() {
  Layout layout;
  layout.data_set = "TB_ARTICULOS";
  // The 100 x 60 mm page less its 5 mm margins leaves 90 x 50 mm: exactly three 30 mm columns by
  // two 25 mm rows, so each sheet holds six labels.
  layout.page = {100, 60, 5, 5, 5, 5};
  layout.labels = {true, 30, 25, 3, 2, 0, 0, LabelOrder::loAcrossThenDown, 1, 1};
  Band detail;
  detail.type = BandType::rbDetail;
  // The detail band is one label tall, converted from millimetres with MmToDesign, so each
  // record's band fills one cell of the sheet.
  detail.height = MmToDesign(25);
  for (const char* field : {"CODIGO", "NOMBRE"}) {
    Control text = NewControl(ControlClass::kDBText);
    text.data_set = "TB_ARTICULOS";
    text.data_field = field;
    // The check runs before the push_back, so the first field (CODIGO) goes at 4 and the second
    // (NOMBRE) at 40, below it.
    text.top = detail.controls.empty() ? 4 : 40;
    text.width = 100;
    text.height = 20;
    text.font.size = 12;
    detail.controls.push_back(text);
  }
  layout.bands.push_back(detail);
  return layout;
}

// SetUp writes a 40-record DBF into the temporary folder through the engine. The first test then
// reopens that file with an index order and a filter.
class PagedReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both engines are installed before any table opens on this engine. This happens before the
    // writer below and before the tag and filter expression set in the first test.
    engine::InstallExpressionEngine(engine);
    engine::InstallIndexEngine(engine);
    engine.ErrorReportingOff();
    table = dir.File("datos_a.dbf");
    dataset::TTzDbf writer(engine);
    writer.SetDbfFileName(table);
    writer.SetDbfFields({"CODIGO, N, 6, 0", "NOMBRE, C, 20, 0"});
    writer.Open();
    // Names out of code order, so that the index order is not the file's.
    for (int code = 1; code <= 40; ++code) {
      // The letter is 'A' + (code * 7) % 26. For example, code 1 gives "H-1", code 2 gives "O-2"
      // and code 4 gives "C-4", so alphabetical order differs from code order.
      const std::string name =
          std::string(1, static_cast<char>('A' + (code * 7) % 26)) + "-" + std::to_string(code);
      writer.Append();
      writer.FieldByName("CODIGO").SetAsInteger(code);
      writer.FieldByName("NOMBRE").SetAsString(name);
      // An ASSERT in SetUp ends the test at the first record that fails to post.
      ASSERT_TRUE(writer.Post());
    }
  }

  // Members are destroyed in reverse order, so the engine goes before the temporary folder that
  // holds its file.
  rotu::testing::TempDir dir;
  std::string table;
  engine::Engine engine;
};

TEST_F(PagedReportTest, PagesOutOfOrderFollowTheIndexOrderAndTheFilter) {
  dataset::TTzDbf articles(engine, "TB_ARTICULOS");
  articles.SetDbfFileName(table);
  articles.SetIndexList({"NOMBRE,F,F,NOMBRE", ""});
  articles.Open();
  ASSERT_TRUE(articles.SetOrderToTag("NOMBRE"));
  ASSERT_TRUE(articles.SetFilterTo("MOD(CODIGO,3) <> 0"));
  MemoryRegistry tables;
  tables.Add("TB_ARTICULOS", MakeDatasetSource(articles));
  const Layout layout = NameLabels();

  ImagePages whole;
  RenderStats stats;
  std::string error;
  ASSERT_TRUE(RenderReport(layout, tables, whole, RenderOptions{}, &stats, &error)) << error;
  EXPECT_EQ(stats.records, 27);  // the codes that are not multiples of 3
  // 27 labels at six per sheet make four full sheets plus three labels on a fifth.
  ASSERT_EQ(stats.pages, 5);

  ReportPages pages(layout, tables, RenderOptions{});
  ASSERT_TRUE(pages.Open(&error)) << error;
  // Page 3 is asked for first, so pages 0 to 2 must be laid out on the way. Page 3 comes again at
  // the end to check that repainting an already laid-out page gives the same image.
  for (const int index : {3, 0, 4, 1, 2, 3}) {
    ImagePages one;
    ASSERT_TRUE(pages.PaintPage(index, one, &error)) << error;
    EXPECT_TRUE(one.images()[0] == whole.images()[static_cast<size_t>(index)])
        << "page " << index + 1;
  }
  // Painting page 4, the last of five, has walked the whole table, so the count is known.
  EXPECT_TRUE(pages.complete());
}

// A page seen close up is painted a part at a time: each part as that part of the whole page.
TEST_F(PagedReportTest, APartOfAPageIsThatPartOfTheWholePage) {
  MemoryRegistry tables;
  tables.Add("TB_ARTICULOS",
             std::make_unique<testing::MemorySource>(
                 std::vector<FieldInfo>{{"CODIGO", 'N', 6, 0}, {"NOMBRE", 'C', 20, 0}},
                 std::vector<std::vector<FieldValue>>{
                     {FieldValue::Number(7), FieldValue::Text("Aceite")},
                     {FieldValue::Number(8), FieldValue::Text("Queso")}}));
  ReportPages pages(NameLabels(), tables, RenderOptions{});
  std::string error;
  ASSERT_TRUE(pages.Open(&error)) << error;
  ImageOutput whole(300);
  ASSERT_TRUE(pages.PaintPage(0, whole, &error)) << error;
  // The windows are in page pixels. The third one starts beyond the page, so only its overlap with
  // the page is painted.
  for (const QRect window : {QRect(0, 0, 200, 100), QRect(180, 60, 300, 250),
                             QRect(1000, 600, 500, 500)}) {  // past the page's corner
    ImageOutput part(300, window);
    ASSERT_TRUE(pages.PaintPage(0, part, &error)) << error;
    const QRect inside = window.intersected(whole.image().rect());
    // A part image is cut down to what lies on the page, not to the size of the requested window.
    EXPECT_EQ(part.image().size(), inside.size());
    EXPECT_TRUE(part.image() == whole.image().copy(inside)) << window.x() << "," << window.y();
  }
}

// The output of a run, and whether it finished.
class CountingOutput : public ImagePages {
 public:
  // This counts Finish calls; each run below is expected to call it exactly once.
  int finished = 0;
  bool Finish(std::string* error) override {
    ++finished;
    return ImagePages::Finish(error);
  }
};

TEST_F(PagedReportTest, PageRangesAndCancelledRunsThatLeaveNothing) {
  MemoryRegistry tables;
  std::vector<std::vector<FieldValue>> rows;
  for (int i = 1; i <= 40; ++i)
    rows.push_back({FieldValue::Number(i), FieldValue::Text("N" + std::to_string(i))});
  tables.Add("TB_ARTICULOS",
             std::make_unique<testing::MemorySource>(
                 std::vector<FieldInfo>{{"CODIGO", 'N', 6, 0}, {"NOMBRE", 'C', 20, 0}}, rows));
  // 40 labels at six per sheet make six full sheets and four labels on a seventh.
  const Layout layout = NameLabels();  // 40 labels: 7 pages
  ImagePages whole;
  RenderStats stats;
  std::string error;
  ASSERT_TRUE(RenderReport(layout, tables, whole, RenderOptions{}, &stats, &error)) << error;
  ASSERT_EQ(stats.pages, 7);

  struct Case {
    std::vector<PageSpan> spans;
    std::vector<int> printed;
  };
  // Each span is a zero-based first and last page, inclusive. An empty list prints every page, a
  // last page of -1 runs to the end, and spans past the end are cut to the pages that exist or
  // print nothing.
  const Case cases[] = {
      {{}, {0, 1, 2, 3, 4, 5, 6}},
      {{{1, 2}, {5, 5}}, {1, 2, 5}},
      {{{4, -1}}, {4, 5, 6}},
      {{{5, 20}}, {5, 6}},  // past the end: the pages there are
      {{{9, 12}}, {}},
  };
  for (const Case& c : cases) {
    ReportPages pages(layout, tables, RenderOptions{});
    ASSERT_TRUE(pages.Open(&error)) << error;
    CountingOutput output;
    std::vector<PrintProgress> seen;
    // Returning true lets the run go on; a false return cancels it.
    const auto follow = [&](const PrintProgress& at) {
      seen.push_back(at);
      return true;
    };
    ASSERT_EQ(PrintPages(pages, output, c.spans, follow, &error), PrintResult::kPrinted) << error;
    ASSERT_EQ(output.images().size(), c.printed.size());
    for (size_t i = 0; i < c.printed.size(); ++i) {
      EXPECT_TRUE(output.images()[i] == whole.images()[static_cast<size_t>(c.printed[i])])
          << "page " << c.printed[i] + 1;
    }
    // Finish is called even for an empty range, where no page is printed.
    EXPECT_EQ(output.finished, 1);
    // The count first, then one step per page: "page 2 of 3".
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.front().counting);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const auto& p) { return !p.counting; }),
              static_cast<long>(c.printed.size()));
    if (!c.printed.empty()) {
      EXPECT_EQ(seen.back().done, static_cast<int>(c.printed.size()));
      EXPECT_EQ(seen.back().total, static_cast<int>(c.printed.size()));
    }
  }

  // Cancelled after the third page, into a PDF and into page images: no file at all.
  const std::string pdf = dir.File("etiquetas.pdf");
  const std::string images = dir.File("paginas");
  ASSERT_EQ(mkdir(images.c_str(), 0755), 0);
  for (const bool to_pdf : {true, false}) {
    ReportPages pages(layout, tables, RenderOptions{});
    ASSERT_TRUE(pages.Open(&error)) << error;
    auto output = to_pdf ? MakePdfOutput(pdf, "x") : MakePngOutput(images, 72, "etiquetas-");
    // The run goes on through counting and while done is 1 or 2. When done reaches 3 it returns
    // false, so three pages are written before the cancel.
    const auto cancel = [](const PrintProgress& at) { return at.counting || at.done < 3; };
    EXPECT_EQ(PrintPages(pages, *output, {}, cancel, &error), PrintResult::kCancelled);
    // The output has received three pages, yet once it is destroyed nothing may remain on disk.
    EXPECT_EQ(output->pages(), 3);
    output.reset();
    std::vector<std::string> names;
    ASSERT_EQ(platform::ListFiles(to_pdf ? dir.path() : images, &names), platform::kOk);
    // The image folder and the fixture's table live in the same temporary folder; they are removed
    // from the list so that only files left by the run would show.
    std::erase(names, "paginas");
    std::erase(names, "datos_a.dbf");
    EXPECT_EQ(names, std::vector<std::string>{}) << (to_pdf ? "pdf" : "png");
  }
  // Finished, the page images are there.
  ReportPages pages(layout, tables, RenderOptions{});
  ASSERT_TRUE(pages.Open(&error)) << error;
  auto output = MakePngOutput(images, 72, "etiquetas-");
  // No progress callback is given here; pages 0 and 1 become files numbered from 0001.
  ASSERT_EQ(PrintPages(pages, *output, {{0, 1}}, nullptr, &error), PrintResult::kPrinted);
  output.reset();
  std::vector<std::string> names;
  ASSERT_EQ(platform::ListFiles(images, &names), platform::kOk);
  // The names are sorted because the comparison does not rely on the order ListFiles returns.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"etiquetas-0001.png", "etiquetas-0002.png"}));
}

}  // namespace
}  // namespace rotu::report
