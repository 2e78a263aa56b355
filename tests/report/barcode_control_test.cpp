// The barcode report controls: published properties, automatic width, the printed picture
// filling the control's rectangle, and the data-bound code.
#include "report/barcode_control.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "report/report_support.h"

namespace rotu::report {
namespace {

using testing::MemoryRegistry;
using testing::MemorySource;

// Color is 16777215, the top of the 0x00BBGGRR colour range, while fgColor is 0.
TEST(BarcodeControl, NewControlHasThePublishedDefaults) {
  const TBarCode control;
  EXPECT_EQ(control.Width(), 80);
  EXPECT_EQ(control.Height(), 60);
  EXPECT_FALSE(control.AutoWidth());
  EXPECT_EQ(control.BarType(), barcode::btCode39);
  EXPECT_EQ(control.Text(), "");
  EXPECT_EQ(control.Prefix(), "");
  EXPECT_EQ(control.AddOn(), "");
  EXPECT_EQ(control.Font().name, "Arial");
  EXPECT_EQ(control.Font().size, 8);
  EXPECT_EQ(control.Color(), 16777215u);
  EXPECT_EQ(control.fgColor(), 0u);
  EXPECT_FALSE(control.Transparent());
  EXPECT_EQ(control.Ratio(), barcode::r10to25);
  EXPECT_EQ(control.CharWidth(), 7);
}

// Setting a property to the value it already holds leaves the encoder's render count unchanged;
// SetFont is the one setter that renders again even when the value is the same.
TEST(BarcodeControl, SettingAPropertyToItsValueDoesNotRenderAgain) {
  TBarCode control;
  control.SetBarType(barcode::btEAN13);
  control.SetText("123");
  const uint64_t renders = control.encoder().Renders();
  control.SetText("123");
  control.SetBarType(barcode::btEAN13);
  control.SetRatio(barcode::r10to25);
  EXPECT_EQ(control.encoder().Renders(), renders);
  control.SetFont(control.Font());  // the font always goes to the encoder
  EXPECT_EQ(control.encoder().Renders(), renders + 1);
}

// AutoWidthChars depends on symbology, prefix, text and add-on; the width becomes chars times
// CharWidth (7) only after AutoWidth is switched on.
TEST(BarcodeControl, AutomaticWidthBySymbology) {
  struct Case {
    barcode::TBarType type;
    std::string prefix;
    std::string text;
    std::string addon;
    int chars;
  };
  // The table shows the rules: a check character adds one for Code 39 (7 to 8); an EAN-13 add-on
  // of 1 or 2 characters adds 3, and one of 3 to 5 adds 6; ITF with 5 or 4 digits gives 4 or 3,
  // but 4 for both with a check digit. For Code 128, 57 modules of 4 units make 228 units, and 228
  // / 44 is 5.18, so 5.
  const Case cases[] = {
      {barcode::btCode39, "AB", "123", "", 7},
      {barcode::btCode39wCheck, "AB", "123", "", 8},
      {barcode::btEAN13, "", "841000000014", "", 14},
      {barcode::btEAN13, "", "841000000014", "7", 17},
      {barcode::btEAN13, "", "841000000014", "12", 17},
      {barcode::btEAN13, "", "841000000014", "123", 20},
      {barcode::btEAN13, "", "841000000014", "12345", 20},
      {barcode::btUPCA, "", "01234567890", "", 14},
      {barcode::btUPCA, "", "01234567890", "12", 17},
      {barcode::btEAN8, "", "1234567", "", 10},
      // START C, 12, 34, check, STOP: (5 x 11 + 2) x 4 units, over 44 per character width.
      {barcode::btCode128, "", "1234", "", 5},
      {barcode::btITF, "", "12345", "", 4},
      {barcode::btITF, "", "1234", "", 3},
      {barcode::btITFwCheck, "", "12345", "", 4},
      {barcode::btITFwCheck, "", "1234", "", 4},
      {barcode::btPostnet, "9", "12345", "", 5},
  };
  for (const Case& c : cases) {
    TBarCode control;
    control.SetBarType(c.type);
    control.SetPrefix(c.prefix);
    control.SetText(c.text);
    control.SetAddOn(c.addon);
    EXPECT_EQ(control.AutoWidthChars(), c.chars) << c.type << " " << c.text << " " << c.addon;
    control.ApplyAutoWidth();
    EXPECT_EQ(control.Width(), 80) << "AutoWidth off keeps the width";
    control.SetAutoWidth(true);
    control.ApplyAutoWidth();
    // For example, the plain EAN-13 case gives 14 × 7 = 98 pixels.
    EXPECT_EQ(control.Width(), c.chars * 7);
  }

  // EAN-13 with a two-character add-on and CharWidth 7: 119 pixels, also when printed.
  TBarCode control;
  control.SetBarType(barcode::btEAN13);
  control.SetAddOn("12");
  control.SetAutoWidth(true);
  QImage image(300, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  // Print applies the automatic width itself: no ApplyAutoWidth call is made, and 17 characters ×
  // 7 give the 119 checked below.
  control.Print(painter, 0, 0, 1);
  EXPECT_EQ(control.Width(), 119);
}

// The first and last dark pixel of row `y`.
std::pair<int, int> DarkSpan(const QImage& image, int y) {
  int first = -1;
  int last = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (qGray(image.pixel(x, y)) < 128) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

TEST(BarcodeControl, PrintedModuleWidthIsTheControlWidthOverTheSymbolModules) {
  // 2 cm wide, 1 cm high; the painter works in hundredths of a millimetre.
  const double scale = 100 * DesignToMm(1);
  struct Printed {
    double module_mm;
    int digit_left;
  };
  const auto print = [&](double width_mm) {
    TBarCode control;
    control.SetBarType(barcode::btEAN13);
    control.SetText("841000000014");
    control.SetBounds(0, 0, MmToDesign(width_mm), MmToDesign(width_mm / 2));
    QImage image(static_cast<int>(width_mm * 100), static_cast<int>(width_mm * 50),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      control.Print(painter, 0, 0, scale);
    }
    // Row 5 crosses every bar: the symbol runs from the start guard (module 9) to the end of the
    // end guard (module 104), 95 modules.
    const auto [first, last] = DarkSpan(image, 5);
    // Pixels divided by 100 give millimetres; for 20 mm the module is 20 / 113 ≈ 0.177 mm, so the
    // 95 modules span about 16.8 mm.
    const double modules_95 = (last + 1 - first) / 100.0;
    // The digits: the leftmost ink of the last rows is the first digit, left of the guard.
    const auto [digit_left, digit_right] =
        DarkSpan(image, image.height() - 2 - image.height() / 20);
    (void)digit_right;
    return Printed{modules_95 / 95, digit_left};
  };
  const Printed two = print(20);
  EXPECT_NEAR(two.module_mm, 20.0 / 113, 0.001);
  const Printed four = print(40);
  EXPECT_NEAR(four.module_mm, 40.0 / 113, 0.001);
  // Widening the control moves and widens the digits with the bars.
  EXPECT_NEAR(four.digit_left, 2 * two.digit_left, 3);
  // A positive edge means the first digit is not cut off at the control's left side.
  EXPECT_GT(two.digit_left, 0);
}

// With width 0 nothing is drawn, so row 10 has no dark pixel.
TEST(BarcodeControl, AControlWithoutWidthPrintsNothing) {
  TBarCode control;
  control.SetBounds(0, 0, 0, 60);
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    control.Print(painter, 0, 0, 1);
  }
  EXPECT_EQ(DarkSpan(image, 10).first, -1);
}

// The field name "referencia" finds the column REFERENCIA despite the case, and a Null value
// prints as an empty code.
TEST(BarcodeControl, DataBoundCodeTakesTheFieldOfEachRecord) {
  MemoryRegistry tables;
  tables.Add("TB_REPORTES_ART",
             std::make_unique<MemorySource>(
                 std::vector<FieldInfo>{{"CODIGO", 'N', 6, 0}, {"REFERENCIA", 'C', 13, 0}},
                 std::vector<std::vector<FieldValue>>{
                     {FieldValue::Number(1), FieldValue::Text("8410000000078")},
                     {FieldValue::Number(2), FieldValue::Text("8410000000140")},
                     {FieldValue::Number(3), FieldValue::Null()}}));
  std::string error;
  ReportDataSource* source = tables.Find("TB_REPORTES_ART", &error);

  Control layout_control = NewControl(ControlClass::kDBBarcode);
  layout_control.barcode.bar_type = barcode::btEAN13;
  layout_control.data_set = "TB_REPORTES_ART";
  layout_control.data_field = "referencia";
  TDBBarCode control;
  control.Assign(layout_control);
  ASSERT_TRUE(control.Prepare(tables, FormatSettings{}, &error)) << error;
  EXPECT_TRUE(control.HasField());
  QImage image(200, 200, QImage::Format_RGB32);
  QPainter painter(&image);
  std::vector<std::string> printed;
  for (source->First(); !source->Eof(); source->Next()) {
    control.Print(painter, 0, 0, 1);
    printed.push_back(control.Text());
  }
  EXPECT_EQ(printed, (std::vector<std::string>{"8410000000078", "8410000000140", ""}));
  // The encoder recomputes the check digit.
  source->First();
  source->Next();
  control.Print(painter, 0, 0, 1);
  EXPECT_EQ(barcode::Assemble(control.BarType(), control.Prefix(), control.Text(), "").data,
            "8410000000146");

  // Without a field, the last text is printed on every record.
  control.Unprepare();
  EXPECT_FALSE(control.HasField());
  // Prepare succeeds with an unknown field, but the control then has no field and keeps its own
  // text.
  control.SetDataField("NO_SUCH");
  ASSERT_TRUE(control.Prepare(tables, FormatSettings{}, &error));
  EXPECT_FALSE(control.HasField());
  control.SetText("999");
  for (source->First(); !source->Eof(); source->Next()) {
    control.Print(painter, 0, 0, 1);
    EXPECT_EQ(control.Text(), "999");
  }
  // An empty data set also leaves no field; only a table name absent from the registry makes
  // Prepare fail, with the message checked below.
  control.SetDataSet("");
  ASSERT_TRUE(control.Prepare(tables, FormatSettings{}, &error));
  EXPECT_FALSE(control.HasField());
  control.SetDataSet("TB_NADA");
  EXPECT_FALSE(control.Prepare(tables, FormatSettings{}, &error));
  EXPECT_EQ(error, "there is no table component named TB_NADA");
}

}  // namespace
}  // namespace rotu::report
