// Layout files: what is written reads back the same, the sample layouts are in canonical form,
// and damaged or foreign files are refused with the file and the line.
#include "report/layout_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/json.h"
#include "support/temp_dir.h"

namespace rotu::report {
namespace {

// ROTU_SOURCE_DIR is a macro that must be defined at compile time; the sample layouts are read
// from the source tree, not from a copy.
std::string SampleLayoutPath(const std::string& name) {
  return std::string(ROTU_SOURCE_DIR) + "/layouts/" + name;
}

// A layout with every control class and properties away from their defaults.
Layout EveryClass() {
  Layout layout;
  layout.title = "Prueba «ñ»";
  layout.data_set = "TB_CLIENTES";
  layout.print_if_empty = true;
  layout.page = {148, 210, 5, 6.5, 7, 8};
  layout.labels = {true, 45.5, 20, 3, 10, 1.5, 0.25, LabelOrder::loDownThenAcross, 7, 2};
  Band header;
  header.type = BandType::rbPageHeader;
  header.height = 33.5;
  Control label = NewControl(ControlClass::kLabel);
  label.name = "Titulo";
  label.caption = "Dirección \"principal\"\\x";
  label.left = -2.25;
  label.frame = {true, false, true, false, 2.5, 0x0000FF};
  label.alignment = Alignment::taCenter;
  label.word_wrap = true;
  label.transparent = false;
  label.color = 0x00FFEE;
  label.font = {"Times New Roman", 14, 0x112233, true, true, true};
  header.controls.push_back(label);
  Control sys = NewControl(ControlClass::kSysData);
  sys.sys_data = SysData::qrsPageNumber;
  sys.caption = "Página ";
  header.controls.push_back(sys);
  layout.bands.push_back(header);

  Band detail;
  detail.type = BandType::rbDetail;
  detail.height = 75.6;
  Control text = NewControl(ControlClass::kDBText);
  text.data_set = "TB_CLIENTES";
  text.data_field = "NOMBRE";
  text.display_format = "#,##0.00";
  detail.controls.push_back(text);
  Control expr = NewControl(ControlClass::kExpr);
  expr.expression = "TRIM(LOCALIDAD)+\" (\"+STR(CODPOSTAL,5)+\")\"";
  expr.alignment = Alignment::taRightJustify;
  detail.controls.push_back(expr);
  Control shape = NewControl(ControlClass::kShape);
  shape.shape = ShapeType::qrsCircle;
  shape.pen_color = 0x808080;
  shape.pen_width = 0.5;
  shape.brush_style = BrushStyle::bsSolid;
  shape.brush_color = 0x00FF00;
  detail.controls.push_back(shape);
  Control image = NewControl(ControlClass::kImage);
  image.file_name = "logos/tienda.png";
  image.stretch = true;
  image.center = false;
  detail.controls.push_back(image);
  Control db_image = NewControl(ControlClass::kDBImage);
  db_image.data_set = "TB_CLIENTES";
  db_image.data_field = "FOTO";
  detail.controls.push_back(db_image);
  Control fixed = NewControl(ControlClass::kBarcode);
  fixed.barcode.auto_width = true;
  fixed.barcode.bar_type = barcode::btUPCA;
  fixed.barcode.text = "01234567890";
  fixed.barcode.prefix = "9";
  fixed.barcode.addon = "12";
  fixed.barcode.font = {"Arial", 6, 0x0000FF, true, false, false};
  fixed.barcode.color = 0xEEEEEE;
  fixed.barcode.fg_color = 0x333333;
  fixed.barcode.transparent = true;
  fixed.barcode.ratio = barcode::r10to30;
  fixed.barcode.char_width = 9;
  // The only control with BlockChange set, which the round-trip test checks is written once.
  fixed.barcode.block_change = true;
  detail.controls.push_back(fixed);
  Control bound = NewControl(ControlClass::kDBBarcode);
  bound.barcode.bar_type = barcode::btCode128;
  bound.data_set = "TB_CLIENTES";
  bound.data_field = "NIF";
  detail.controls.push_back(bound);
  layout.bands.push_back(detail);
  return layout;
}

// Equality of the parsed layout and a second formatting identical to the first show that
// formatting is stable and loses nothing.
TEST(LayoutFile, WhatIsWrittenReadsBackTheSame) {
  const Layout layout = EveryClass();
  const std::string text = FormatLayout(layout);
  Layout back;
  std::string error;
  ASSERT_TRUE(ParseLayout(text, "x.QRP", &back, &error)) << error;
  EXPECT_EQ(back, layout);
  EXPECT_EQ(FormatLayout(back), text);

  // Line-oriented text: every line ends with CR LF and holds one property or one bracket, and
  // the table names stand where the rewriting finds them.
  EXPECT_EQ(text.find('\n') - 1, text.find('\r'));
  size_t lines = 0;
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
    ++lines;
  // As many CR LF pairs as LF characters means no line ends with a bare LF.
  EXPECT_EQ(lines, static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  // The layout's own DataSet sits alone on a line with a two-space indent.
  EXPECT_NE(text.find("\r\n  \"DataSet\": \"TB_CLIENTES\",\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"BarType\": \"btUPCA\",\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"Ratio\": \"r10to30\",\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"Class\": \"TQRDesignDBBarcode\",\r\n"), std::string::npos);
  // The designer's lock is written where it is set, and only there.
  EXPECT_NE(text.find("\"BlockChange\": true\r\n"), std::string::npos);
  // With the find above, equal first and last positions mean exactly one BlockChange in the text.
  EXPECT_EQ(text.find("BlockChange"), text.rfind("BlockChange"));

  // The file is plain JSON for any other tool.
  EXPECT_EQ(rotu::testing::ParseJson(text).at("Bands").array.size(), 2u);
}

// Each sample must be byte for byte what FormatLayout writes from its parse, so any change to the
// writer's output shows up here.
TEST(LayoutFile, SampleLayoutsAreInCanonicalForm) {
  for (const char* name : {"ESTANTERIA.QRP", "DIRECCIONES.QRP", "PRECIOS.QRP"}) {
    std::string text;
    std::string error;
    const auto bytes = rotu::testing::ReadAll(SampleLayoutPath(name));
    text.assign(bytes.begin(), bytes.end());
    Layout layout;
    ASSERT_TRUE(ParseLayout(text, name, &layout, &error)) << error;
    EXPECT_EQ(FormatLayout(layout), text) << name;
  }
}

// The sheet holds exactly one data-bound EAN-13 barcode on TB_ARTICULOS.REFERENCIA, lying inside a
// 70 by 37 mm rectangle from the band's origin.
TEST(LayoutFile, ShelfLabelSheet) {
  Layout layout;
  std::string error;
  ASSERT_TRUE(LoadLayoutFile(SampleLayoutPath("ESTANTERIA.QRP"), &layout, &error)) << error;
  EXPECT_EQ(layout.data_set, "TB_ARTICULOS");
  EXPECT_EQ(layout.page, (PageSetup{210, 297, 0, 0, 0, 0}));
  EXPECT_EQ(layout.labels,
            (LabelSettings{true, 70, 37, 3, 8, 0, 0, LabelOrder::loAcrossThenDown, 1, 1}));
  const Band* detail = layout.FindBand(BandType::rbDetail);
  ASSERT_NE(detail, nullptr);
  int barcodes = 0;
  for (const Control& c : detail->controls) {
    if (c.cls != ControlClass::kDBBarcode) continue;
    ++barcodes;
    EXPECT_EQ(c.barcode.bar_type, barcode::btEAN13);
    EXPECT_EQ(c.data_set, "TB_ARTICULOS");
    EXPECT_EQ(c.data_field, "REFERENCIA");
    EXPECT_LE(c.left + c.width, MmToDesign(70));
    EXPECT_LE(c.top + c.height, MmToDesign(37));
  }
  EXPECT_EQ(barcodes, 1);
}

// A control with only a class takes every default, and "TDBBarCode" is read as the data-bound
// barcode; these lines end with a bare LF and still parse.
TEST(LayoutFile, BarcodePropertiesAndTheirDefaults) {
  const char* text =
      "{\"Format\": \"ROTULAN layout\", \"Bands\": [{\"BandType\": \"rbDetail\", \"Controls\": [\n"
      "  {\"Class\": \"TQRDesignBarcode\"},\n"
      "  {\"Class\": \"TDBBarCode\", \"BarType\": \"btEAN13\", \"Ratio\": \"r10to30\",\n"
      "   \"DataSet\": \"TB_REPORTES_ART\", \"DataField\": \"REFERENCIA\"}]}]}";
  Layout layout;
  std::string error;
  ASSERT_TRUE(ParseLayout(text, "b.QRP", &layout, &error)) << error;
  const auto& controls = layout.bands[0].controls;
  ASSERT_EQ(controls.size(), 2u);
  const Control& fixed = controls[0];
  EXPECT_EQ(fixed.cls, ControlClass::kBarcode);
  EXPECT_EQ(fixed.width, 80);
  EXPECT_EQ(fixed.height, 60);
  EXPECT_EQ(fixed.barcode, BarcodeProperties{});
  EXPECT_EQ(fixed.barcode.bar_type, barcode::btCode39);
  EXPECT_EQ(fixed.barcode.ratio, barcode::r10to25);
  EXPECT_EQ(fixed.barcode.char_width, 7);
  EXPECT_EQ(fixed.barcode.font, (FontStyle{"Arial", 8}));
  EXPECT_EQ(fixed.barcode.color, 16777215u);
  EXPECT_EQ(fixed.barcode.fg_color, 0u);
  const Control& bound = controls[1];
  EXPECT_EQ(bound.cls, ControlClass::kDBBarcode);
  EXPECT_EQ(bound.barcode.bar_type, barcode::btEAN13);
  EXPECT_EQ(bound.barcode.ratio, barcode::r10to30);
  EXPECT_EQ(bound.data_set, "TB_REPORTES_ART");
  // Stored under the designer's class name.
  EXPECT_NE(FormatLayout(layout).find("\"Class\": \"TQRDesignDBBarcode\""), std::string::npos);
}

// One refused text with a readable name for failure output.
struct BadCase {
  const char* name;
  std::string text;
  std::string expected;  // the whole message after "bad.QRP, "
};

TEST(LayoutFile, DamagedAndForeignFilesNameTheFileAndLine) {
  const std::string head = "{\r\n  \"Format\": \"ROTULAN layout\",\r\n";
  std::vector<BadCase> cases = {
      {"empty", "", "line 1: the file is empty"},
      {"binary form stream", std::string("TPF0\x0bTQuickRep", 15),
       "line 1: a report stream of another report designer (binary form data), not a ROTULAN "
       "layout"},
      {"form text", "\r\n\r\nobject QuickRep1: TQuickRep\r\n  Left = 0\r\nend\r\n",
       "line 3: a report stream of another report designer (form text), not a ROTULAN layout"},
      {"other text", "Hello", "line 1: not a ROTULAN layout (a layout starts with '{')"},
      {"other JSON", "{\n\"name\": \"x\"\n}",
       "line 1: not a ROTULAN layout (it lacks \"Format\": "
       "\"ROTULAN layout\")"},
      {"cut off", head + "  \"Title\": \"abc", "line 3: a text in double quotes is not closed"},
      {"missing comma", head + "  \"Title\": \"a\"\r\n  \"DataSet\": \"b\"\r\n}",
       "line 4: expected ',' or '}' after a property, found '\"'"},
      {"trailing text", head + "  \"Title\": \"a\"\r\n}\r\nxyz",
       "line 5: unexpected 'x' after the end of the layout"},
      {"not UTF-8",
       head + "  \"Title\": \"Espa\xF1"
              "a\"\r\n}",
       "line 3: the text is not UTF-8 (byte 0xF1)"},
      {"duplicate", head + "  \"Title\": \"a\",\r\n  \"Title\": \"b\"\r\n}",
       "line 4: the property \"Title\" appears twice"},
      {"unknown property", head + "  \"Titel\": \"a\"\r\n}",
       "line 3: the layout has no property \"Titel\""},
      {"wrong type", head + "  \"Page\": {\r\n    \"Width\": \"210\"\r\n  }\r\n}",
       "line 4: \"Width\" must be a number, not a text"},
      {"out of range", head + "  \"LabelSettings\": {\"Columns\": 0}\r\n}",
       "line 3: \"Columns\" must be a whole number from 1 to 1000, not 0"},
      {"fraction", head + "  \"LabelSettings\": {\"FirstLabel\": 2.5}\r\n}",
       "line 3: \"FirstLabel\" must be a whole number from 1 to 1000000, not 2.5"},
      {"newer version", head + "  \"Version\": 7\r\n}",
       "line 3: the layout was written by a newer version of the program (layout version 7; "
       "this program reads up to 1)"},
      {"unknown class",
       head + "  \"Bands\": [{\"BandType\": \"rbDetail\", \"Controls\": [\r\n"
              "    {\"Class\": \"TQRRichText\"}]}]\r\n}",
       "line 4: unknown control class \"TQRRichText\" (known: TQRLabel, TQRDBText, TQRExpr, "
       "TQRSysData, TQRShape, TQRImage, TQRDBImage, TQRDesignBarcode or TQRDesignDBBarcode)"},
      {"property of another class",
       head + "  \"Bands\": [{\"BandType\": \"rbDetail\", \"Controls\": [{\r\n"
              "    \"Class\": \"TQRLabel\",\r\n    \"BarType\": \"btEAN13\"}]}]\r\n}",
       "line 5: TQRLabel has no property \"BarType\""},
      {"unknown bar type",
       head + "  \"Bands\": [{\"BandType\": \"rbDetail\", \"Controls\": [{\r\n"
              "    \"Class\": \"TQRDesignBarcode\",\r\n    \"BarType\": \"btQR\"}]}]\r\n}",
       "line 5: \"BarType\" must be btCode39, btCode39wCheck, btEAN13, btEAN8, btCode128, btITF, "
       "btITFwCheck, btPostnet or btUPCA, not \"btQR\""},
      {"colour",
       head + "  \"Bands\": [{\"BandType\": \"rbDetail\", \"Controls\": [{\r\n"
              "    \"Class\": \"TQRLabel\", \"Color\": -1}]}]\r\n}",
       "line 4: \"Color\" must be a colour from 0 to 16777215 (0x00BBGGRR), not -1"},
      {"second detail",
       head + "  \"Bands\": [\r\n    {\"BandType\": \"rbDetail\"},\r\n"
              "    {\"BandType\": \"rbDetail\"}]\r\n}",
       "line 5: a second rbDetail band (a layout has one band of each type)"},
      {"band without type", head + "  \"Bands\": [\r\n    {\"Height\": 5}]\r\n}",
       "line 4: a band has no \"BandType\""},
      {"margins",
       head + "  \"Page\": {\"Width\": 100, \"LeftMargin\": 60, \"RightMargin\": 40}\r\n}",
       "line 3: the page margins leave no room to print"},
      {"deep nesting",
       head + "  \"Title\": " + std::string(40, '[') + std::string(40, ']') + "\r\n}",
       "line 3: the layout is nested more than 32 levels deep"},
  };
  // Sizes that would exhaust the memory are refused before they do.
  std::string many_values = head + "  \"Title\": [0";
  // The leading 0 plus a million more make 1000001 values, one past the limit.
  for (int i = 0; i < 1000000; ++i)
    many_values += ",0";
  cases.push_back({"a million values", many_values + "]\r\n}",
                   "line 3: the layout holds more than 1000000 values"});
  std::string many_controls = head +
                              "  \"Bands\": [{\"BandType\": \"rbDetail\",\r\n"
                              "    \"Controls\": [{\"Class\": \"TQRLabel\"}";
  // The first control plus ten thousand more make 10001, one past the band limit.
  for (int i = 0; i < 10000; ++i)
    many_controls += ",{\"Class\": \"TQRLabel\"}";
  cases.push_back({"ten thousand controls", many_controls + "]}]\r\n}",
                   "line 4: a band holds more than 10000 controls"});
  cases.push_back(
      {"too large", "{" + std::string(9 << 20, ' ') + "}", "line 1: the file is larger than 8 MB"});
  // Each case must fail, and the message must match in full after the file name.
  for (const BadCase& c : cases) {
    Layout layout;
    std::string error;
    EXPECT_FALSE(ParseLayout(c.text, "bad.QRP", &layout, &error)) << c.name;
    EXPECT_EQ(error, "bad.QRP, " + c.expected) << c.name;
  }
}

// A missing file reports the system's error text after the path, a folder is not a regular file,
// saving into a missing folder fails, and a save followed by a load gives back the same layout.
TEST(LayoutFile, FilesThatCannotBeReadOrWritten) {
  rotu::testing::TempDir dir;
  Layout layout;
  std::string error;
  EXPECT_FALSE(LoadLayoutFile(dir.File("missing.QRP"), &layout, &error));
  EXPECT_EQ(error, dir.File("missing.QRP") + ": No such file or directory");
  EXPECT_FALSE(LoadLayoutFile(dir.path(), &layout, &error));
  EXPECT_EQ(error, dir.path() + ": not a regular file");
  EXPECT_FALSE(SaveLayoutFile(dir.File("no/such/folder/x.QRP"), EveryClass(), &error));
  EXPECT_NE(error.find("x.QRP: cannot write beside it"), std::string::npos) << error;

  ASSERT_TRUE(SaveLayoutFile(dir.File("x.QRP"), EveryClass(), &error)) << error;
  ASSERT_TRUE(LoadLayoutFile(dir.File("x.QRP"), &layout, &error)) << error;
  EXPECT_EQ(layout, EveryClass());
}

}  // namespace
}  // namespace rotu::report
