// Report data from the tables of a data folder: tables found by component name, field values by
// type, expressions, and the engine left as it was found.
#include "shell/component_registry.h"

#include <gtest/gtest.h>

#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "shell/pos_tables.h"
#include "support/rotu_run.h"
#include "support/temp_dir.h"

namespace rotu::shell {
namespace {

using report::FieldValue;
using report::ReportDataSource;

::rotu::testing::RotuResult Rotu(const std::vector<std::string>& args) {
  return ::rotu::testing::RunRotu(args);
}

TEST(ComponentFiles, EachTableComponentHasItsFile) {
  // Component names map to files without regard to case. FICHERO_INDEPENDIENTE and unknown names
  // map to no file: the first is resolved through SetIndependentFile, and other components can be
  // resolved through Bind.
  const std::pair<const char*, const char*> cases[] = {
      {"TB_ARTICULOS", "datos_a.dbf"},      {"TB_REFERENCIAS", "datos_R.dbf"},
      {"TB_CLIENTES", "datos_c.dbf"},       {"TB_PROVEEDORES", "datos_p.dbf"},
      {"TB_REPORTES_ART", "repor_art.dbf"}, {"TB_REPORTES_CLI", "repor_cli.dbf"},
      {"TB_REPORTES_PRV", "repor_prv.dbf"}, {"tb_articulos", "datos_a.dbf"},
      {"FICHERO_INDEPENDIENTE", ""},        {"TB_OTRA", ""},
  };
  for (const auto& [component, file] : cases)
    EXPECT_EQ(ComponentFileName(component), file);
}

class DataFolderRegistryTest : public ::testing::Test {
 protected:
  // The table has one field of each type (N, C, D, L, M) and three records. Record 1 is full,
  // record 2 has only its code, and record 3 has ACTIVO false and is then deleted.
  void SetUp() override {
    engine::InstallExpressionEngine(engine);
    engine::InstallIndexEngine(engine);
    // Failures inside the report must come back as results, never end the program.
    engine.SetHaltHandler([](uint16_t code, const std::string& text, const std::string& detail) {
      // Any halt becomes a test failure rather than ending the test binary.
      FAIL() << "halted: " << code << " " << text << " " << detail;
    });
    const std::string table = dir.File("datos_a.dbf");
    ASSERT_EQ(Rotu({"dbf", "create", table, "--field", "CODIGO,N,6,0", "--field", "REFERENCIA,C,13",
                    "--field", "DESCRIPCIO,C,40", "--field", "PVP_EU,N,9,2", "--field", "ULT_C,D",
                    "--field", "ACTIVO,L", "--field", "NOTAS,M,10,0"})
                  .status,
              0);
    ASSERT_EQ(
        Rotu({"dbf", "append", table, "--set", "CODIGO=7", "--set", "REFERENCIA=8410000000146",
              "--set", "DESCRIPCIO=Azúcar moreno de caña", "--set", "PVP_EU=1.89", "--set",
              "ULT_C=20141231", "--set", "ACTIVO=T", "--set", "NOTAS=Línea 1\r\nLínea 2"})
            .status,
        0);
    ASSERT_EQ(Rotu({"dbf", "append", table, "--set", "CODIGO=8"}).status, 0);
    ASSERT_EQ(Rotu({"dbf", "append", table, "--set", "CODIGO=9", "--set", "ACTIVO=F"}).status, 0);
    ASSERT_EQ(Rotu({"dbf", "delete", table, "--recno", "3"}).status, 0);
    // Other programs leave numbers blank; the engine writes zeros.
    BlankField(table, 2, "PVP_EU");
    BlankField(table, 2, "ACTIVO");
  }

  // The table is opened read-only only to learn the record's offset and the field's layout. It is
  // closed before its bytes are rewritten directly in the file. An unknown field leaves length 0,
  // so nothing is blanked.
  void BlankField(const std::string& table, int32_t recno, const std::string& field) {
    engine::DbfFile dbf;
    dbf.file_name = table;
    dbf.open_mode = platform::kModeReadOnlyDenyNone;
    ASSERT_TRUE(engine::OpenDbf(engine, dbf));
    uint64_t offset = dbf.RecordOffset(recno);
    size_t length = 0;
    for (const engine::FieldDesc& f : dbf.fields) {
      if (f.name == field) {
        offset += f.offset;
        length = f.length;
      }
    }
    engine::CloseDbf(engine, dbf);
    auto bytes = rotu::testing::ReadAll(table);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), length, ' ');
    rotu::testing::WriteAll(table, bytes);
  }

  rotu::testing::TempDir dir;
  engine::Engine engine;
};

TEST_F(DataFolderRegistryTest, FieldValuesByType) {
  DataFolderRegistry tables(engine, dir.path());
  std::string error;
  ReportDataSource* articles = tables.Find("tb_articulos", &error);
  ASSERT_NE(articles, nullptr) << error;
  // Lookup ignores case and returns the same source object for both spellings.
  EXPECT_EQ(tables.Find("TB_ARTICULOS", &error), articles);
  ASSERT_EQ(articles->Fields().size(), 7u);
  EXPECT_EQ(articles->Fields()[3].name, "PVP_EU");
  EXPECT_EQ(articles->Fields()[3].decimals, 2);
  // Field lookup ignores case but needs the whole name, so the prefix "PVP" gives -1.
  EXPECT_EQ(articles->FieldIndex("pvp_eu"), 3);
  EXPECT_EQ(articles->FieldIndex("PVP"), -1);

  ASSERT_FALSE(articles->Eof());
  EXPECT_EQ(articles->RecNo(), 1);
  const FieldValue code = articles->Value(0);
  EXPECT_EQ(code.type, FieldValue::Type::kNumber);
  EXPECT_EQ(code.number, 7);
  EXPECT_EQ(articles->Value(1).text, "8410000000146");
  EXPECT_EQ(articles->Value(2).text, "Azúcar moreno de caña");  // OEM text, blanks dropped
  EXPECT_EQ(articles->Value(3).number, 1.89);
  const FieldValue date = articles->Value(4);
  EXPECT_EQ(date.type, FieldValue::Type::kDate);
  // The date is compared as one number: 2014 × 10000 + 12 × 100 + 31 = 20141231.
  EXPECT_EQ(date.year * 10000 + date.month * 100 + date.day, 20141231);
  EXPECT_EQ(articles->Value(5).type, FieldValue::Type::kLogical);
  EXPECT_TRUE(articles->Value(5).logical);
  EXPECT_EQ(articles->Value(6).text, "Línea 1\r\nLínea 2");

  ASSERT_TRUE(articles->Next());
  EXPECT_EQ(articles->RecNo(), 2);
  // Record 2 set only CODIGO. Its empty character field stays text, while the blank number, date
  // and logical fields come back as kNull.
  EXPECT_EQ(articles->Value(1).type, FieldValue::Type::kText);
  EXPECT_EQ(articles->Value(1).text, "");
  EXPECT_EQ(articles->Value(3).type, FieldValue::Type::kNull);  // blank number
  EXPECT_EQ(articles->Value(4).type, FieldValue::Type::kNull);  // blank date
  EXPECT_EQ(articles->Value(5).type, FieldValue::Type::kNull);  // blank logical
  EXPECT_EQ(articles->Value(6).text, "");                       // no memo

  // The tables show deleted records, as they are configured to.
  ASSERT_TRUE(articles->Next());
  EXPECT_EQ(articles->RecNo(), 3);
  EXPECT_FALSE(articles->Value(5).logical);
  ASSERT_TRUE(articles->Next());
  // Past the last record the source reports Eof, and values are kNull.
  EXPECT_TRUE(articles->Eof());
  EXPECT_EQ(articles->Value(0).type, FieldValue::Type::kNull);
  ASSERT_TRUE(articles->First());
  EXPECT_EQ(articles->RecNo(), 1);
}

TEST_F(DataFolderRegistryTest, HidingDeletedRecords) {
  DataFolderRegistry tables(engine, dir.path());
  tables.SetHideDeleted(true);
  std::string error;
  ReportDataSource* articles = tables.Find("TB_ARTICULOS", &error);
  ASSERT_NE(articles, nullptr) << error;
  int records = 0;
  for (articles->First(); !articles->Eof(); articles->Next())
    ++records;
  EXPECT_EQ(records, 2);
}

// The tag is built in reverse order of the file, yet the walk still gives records in file order.
TEST_F(DataFolderRegistryTest, WalkedInTheOrderOfTheFileWhateverItsIndex) {
  // A production index whose order is the reverse of the file's.
  ASSERT_EQ(Rotu({"index", "build", dir.File("datos_a.dbf"), "--tag", "CODIGO,T,F,CODIGO"}).status,
            0);
  DataFolderRegistry tables(engine, dir.path());
  std::string error;
  ReportDataSource* articles = tables.Find("TB_ARTICULOS", &error);
  ASSERT_NE(articles, nullptr) << error;
  std::vector<int32_t> order;
  for (articles->First(); !articles->Eof(); articles->Next())
    order.push_back(articles->RecNo());
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(DataFolderRegistryTest, ExpressionsOverTheCurrentRecord) {
  DataFolderRegistry tables(engine, dir.path());
  std::string error;
  ReportDataSource* articles = tables.Find("TB_ARTICULOS", &error);
  ASSERT_NE(articles, nullptr) << error;
  struct Case {
    const char* expression;
    FieldValue expected;
  };
  // All of these are evaluated on record 1. Members a case does not set keep their defaults, and
  // each one is compared below. "ULT_C+1" crosses the year from 2014-12-31 to 2015-01-01.
  // STR(CODIGO,3) pads 7 to "  7".
  const Case cases[] = {
      {"TRIM(DESCRIPCIO)+\" (\"+LTRIM(STR(CODIGO))+\")\"",
       FieldValue::Text("Azúcar moreno de caña (7)")},
      {"PVP_EU*2", FieldValue::Number(3.78)},
      {"ULT_C+1", FieldValue::Date(2015, 1, 1)},
      {"ACTIVO .AND. CODIGO=7", FieldValue::Logical(true)},
      {"\"Cód. \"+STR(CODIGO,3)", FieldValue::Text("Cód.   7")},
  };
  for (const Case& c : cases) {
    auto expression = articles->Compile(c.expression, &error);
    ASSERT_NE(expression, nullptr) << c.expression << ": " << error;
    FieldValue value;
    ASSERT_TRUE(expression->Evaluate(&value, &error)) << error;
    EXPECT_EQ(value.type, c.expected.type) << c.expression;
    EXPECT_EQ(value.text, c.expected.text) << c.expression;
    EXPECT_NEAR(value.number, c.expected.number, 1e-9) << c.expression;
    EXPECT_EQ(value.year * 10000 + value.month * 100 + value.day,
              c.expected.year * 10000 + c.expected.month * 100 + c.expected.day)
        << c.expression;
    EXPECT_EQ(value.logical, c.expected.logical) << c.expression;
  }
  // Values follow the record.
  auto code = articles->Compile("CODIGO", &error);
  ASSERT_TRUE(articles->Next());
  FieldValue value;
  ASSERT_TRUE(code->Evaluate(&value, &error));
  EXPECT_EQ(value.number, 8);

  // A syntax error fails at Compile, but division by zero compiles and fails only at Evaluate.
  // Both report through error.
  EXPECT_EQ(articles->Compile("CODIGO +", &error), nullptr);
  EXPECT_NE(error.find("Syntax error"), std::string::npos) << error;
  auto divide = articles->Compile("CODIGO/0", &error);
  ASSERT_NE(divide, nullptr) << error;
  EXPECT_FALSE(divide->Evaluate(&value, &error));
  EXPECT_NE(error.find("Divide by 0"), std::string::npos) << error;
}

TEST_F(DataFolderRegistryTest, TablesThatCannotBeHad) {
  DataFolderRegistry tables(engine, dir.path());
  std::string error;
  // datos_c.dbf was never created. The error starts with the component name and path, followed by
  // the engine's error number 2.
  EXPECT_EQ(tables.Find("TB_CLIENTES", &error), nullptr);
  EXPECT_EQ(error.rfind("TB_CLIENTES (" + dir.File("datos_c.dbf") + "): Error # 2", 0), 0u)
      << error;
  EXPECT_EQ(tables.Find("TB_OTRA", &error), nullptr);
  EXPECT_EQ(error, "there is no table component named TB_OTRA");
  EXPECT_EQ(tables.Find("FICHERO_INDEPENDIENTE", &error), nullptr);
  EXPECT_EQ(error, "no independent file is linked for FICHERO_INDEPENDIENTE");

  // SetIndependentFile links the independent component to a file, and Bind maps any component to
  // an explicit file.
  tables.SetIndependentFile(dir.File("datos_a.dbf"));
  EXPECT_NE(tables.Find("FICHERO_INDEPENDIENTE", &error), nullptr) << error;
  tables.Bind("TB_REPORTES_ART", dir.File("datos_a.dbf"));
  EXPECT_NE(tables.Find("TB_REPORTES_ART", &error), nullptr) << error;
}

TEST_F(DataFolderRegistryTest, TheEngineIsLeftAsItWasFound) {
  // The caller has its own table open in area 1 and error reporting on.
  ASSERT_TRUE(engine::USE(engine, dir.File("datos_a.dbf") + " ALIAS MINE"));
  engine::GO(engine, 2);
  {
    DataFolderRegistry tables(engine, dir.path());
    std::string error;
    ReportDataSource* articles = tables.Find("TB_ARTICULOS", &error);
    ASSERT_NE(articles, nullptr) << error;
    articles->Next();
    articles->Value(6);
    EXPECT_EQ(tables.Find("TB_CLIENTES", &error), nullptr);
    EXPECT_EQ(engine.current_area(), 1);
    EXPECT_EQ(engine::RecNo(engine), 2);
    EXPECT_TRUE(engine.error_state().reporting);
    EXPECT_TRUE(engine.area_slot(2) != nullptr);
  }
  // Destroying the registry closed its area and nothing else.
  EXPECT_TRUE(engine.area_slot(2) == nullptr);
  EXPECT_TRUE(engine.area_slot(1) != nullptr);
  EXPECT_EQ(engine::RecNo(engine), 2);
}

}  // namespace
}  // namespace rotu::shell
