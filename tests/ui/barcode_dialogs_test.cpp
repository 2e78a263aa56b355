// The barcode controls in the designer: their two editing dialogs filled from a control and
// written back, the character width that is not a number, the designer's lock, the field list of
// the data-bound one; and barcodes inserted, set up in their dialogs, undone as one step, saved
// and printed to PDF, then read back by an independent decoder.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUndoStack>
#include <algorithm>
#include <filesystem>
#include <map>

#include "barcode/symbologies.h"
#include "designer/barcode_dialogs.h"
#include "designer/canvas.h"
#include "designer/designer_window.h"
#include "designer_fixture.h"
#include "engine/dataset/tzdbf.h"
#include "report/layout_file.h"
#include "report/report_support.h"
#include "shell/design_tables.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "shell/report_designer.h"

namespace rotu::ui::testing {
namespace {

using designer::EditBarcodeControl;
using designer::ReportDesignerWindow;
using designer::TBarcodePropertyForm;
using designer::TDBBarcodePropertyForm;
using report::BandType;
using report::Control;
using report::ControlClass;

// Tables by name with their fields, as the designer sees them.
class FakeTables : public report::DesignTables {
 public:
  std::vector<std::string> components;
  std::map<std::string, std::vector<std::string>> fields;

  std::vector<std::string> Components() override { return components; }
  bool Fields(const std::string& component, std::vector<report::FieldInfo>* out,
              std::string* error) override {
    const auto it = fields.find(component);
    if (it == fields.end()) {
      *error = "la tabla no existe";
      return false;
    }
    for (const std::string& name : it->second)
      out->push_back({name, 'C', 13, 0});
    return true;
  }
  Check CheckExpression(const std::string&, const std::string&, std::string*) override {
    return Check::kValid;
  }
};

Control Fixed(barcode::TBarType type) {
  Control c = report::NewControl(ControlClass::kBarcode);
  c.barcode.bar_type = type;
  c.barcode.text = "12345";
  c.barcode.prefix = "84";
  c.barcode.addon = "07";
  c.barcode.ratio = barcode::r10to30;
  c.barcode.char_width = 9;
  c.barcode.transparent = true;
  return c;
}

QStringList Items(QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i)
    items << combo->itemText(i);
  return items;
}

class BarcodeDialogsTest : public UiTest {};

// Each symbology fills its item (none for POSTNET and UPC-A), and the write-back gives the
// control what the dialog shows: a new item chosen, or the old symbology kept when none is.
TEST_F(BarcodeDialogsTest, FillAndWriteBackForEachSymbology) {
  struct Case {
    barcode::TBarType type;
    int item;                // shown
    int choose;              // chosen by the keyboard, -1 none
    barcode::TBarType then;  // written back
  };
  const Case cases[] = {
      {barcode::btCode128, 0, 3, barcode::btEAN13},
      {barcode::btCode39, 1, -1, barcode::btCode39},
      {barcode::btCode39wCheck, 2, 0, barcode::btCode128},
      {barcode::btEAN13, 3, 4, barcode::btEAN8},
      {barcode::btEAN8, 4, 3, barcode::btEAN13},
      {barcode::btITF, 5, 6, barcode::btITFwCheck},
      {barcode::btITFwCheck, 6, 5, barcode::btITF},
      {barcode::btPostnet, -1, -1, barcode::btPostnet},
      {barcode::btUPCA, -1, -1, barcode::btUPCA},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    const Control control = Fixed(k.type);
    TBarcodePropertyForm form(control, nullptr);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Cod.Barras"));
    auto* type = Find<QComboBox>(&form, "TypeComboBox");
    EXPECT_EQ(Items(type),
              QStringList({"Code 128", "Code 39", QStringLiteral("Code 39 con dígito chequeo"),
                           "EAN-13", "EAN-8", "Interleaved 2-5",
                           QStringLiteral("Interl. 2-5 con dígito chequeo")}));
    EXPECT_EQ(type->currentIndex(), k.item);
    EXPECT_EQ(Items(Find<QComboBox>(&form, "RatioComboBox")), QStringList({"1:2", "1:2.5", "1:3"}));
    EXPECT_EQ(Find<QComboBox>(&form, "RatioComboBox")->currentIndex(), 2);
    EXPECT_EQ(Find<QLineEdit>(&form, "TextEdit")->text(), QStringLiteral("12345"));
    EXPECT_EQ(Find<QLineEdit>(&form, "PrefixEdit")->text(), QStringLiteral("84"));
    EXPECT_EQ(Find<QLineEdit>(&form, "AddonEdit")->text(), QStringLiteral("07"));
    EXPECT_EQ(Find<QLineEdit>(&form, "CharWidthEdit")->text(), QStringLiteral("9"));
    EXPECT_FALSE(Find<QCheckBox>(&form, "AutoSizeCheckbox")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(&form, "TransparentCheckBox")->isChecked());

    if (k.choose >= 0) {
      type->setFocus();
      type->setCurrentIndex(k.choose);
    }
    QTest::keyClick(Find<QCheckBox>(&form, "AutoSizeCheckbox"), Qt::Key_Space);
    QLineEdit* text = Find<QLineEdit>(&form, "TextEdit");
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("4006381333931"));
    Control written = control;
    std::string error;
    ASSERT_TRUE(form.WriteBack(&written, &error)) << error;
    EXPECT_EQ(written.barcode.bar_type, k.then);
    EXPECT_EQ(written.barcode.text, "4006381333931");
    EXPECT_TRUE(written.barcode.auto_width);
    // The rest as it was.
    Control expected = control;
    expected.barcode.bar_type = k.then;
    expected.barcode.text = "4006381333931";
    expected.barcode.auto_width = true;
    EXPECT_EQ(written, expected);
  }
}

// The dialog run as the designer runs it: "Cancelar" changes nothing; "Aceptar" with an empty
// character width writes what comes before it in the dialog's order and says why it stopped.
TEST_F(BarcodeDialogsTest, CancelChangesNothingAndAnEmptyWidthStopsTheWriteBack) {
  Control control = Fixed(barcode::btCode39);
  const Control before = control;
  OnNextModal([](QWidget* dialog) {
    QTest::keyClicks(Find<QLineEdit>(dialog, "TextEdit"), QStringLiteral("999"));
    QTest::mouseClick(Find<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
  });
  EXPECT_FALSE(EditBarcodeControl(engine, nullptr, &control, nullptr));
  EXPECT_EQ(control, before);

  OnNextModal([this](QWidget* dialog) {
    QLineEdit* text = Find<QLineEdit>(dialog, "TextEdit");
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("ABC-1"));
    QTest::keyClick(Find<QCheckBox>(dialog, "TransparentCheckBox"), Qt::Key_Space);
    // Typed letters and signs do not get into the width; digits and control keys do.
    QLineEdit* width = Find<QLineEdit>(dialog, "CharWidthEdit");
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("1a2-b,3"));
    EXPECT_EQ(width->text(), QStringLiteral("123"));
    QTest::keyClick(width, Qt::Key_Backspace);
    EXPECT_EQ(width->text(), QStringLiteral("12"));
    width->clear();
    Find<QComboBox>(dialog, "TypeComboBox")->setCurrentIndex(0);
    QTest::keyClicks(Find<QLineEdit>(dialog, "PrefixEdit"), QStringLiteral("X"));
    OnModal("ColorDialog", [](QWidget* colors) {
      static_cast<QColorDialog*>(colors)->setCurrentColor(QColor(0, 0, 255));
      static_cast<QColorDialog*>(colors)->accept();
    });
    QTest::mouseClick(Find<QPushButton>(dialog, "ColorButton"), Qt::LeftButton);
    OnModal("ColorDialog", [](QWidget* colors) {
      static_cast<QColorDialog*>(colors)->setCurrentColor(QColor(255, 0, 0));
      static_cast<QColorDialog*>(colors)->accept();
    });
    QTest::mouseClick(Find<QPushButton>(dialog, "FgColorButton"), Qt::LeftButton);
    OnModal("FontDialog", [](QWidget* fonts) {
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPointSize(11);
      static_cast<QFontDialog*>(fonts)->setCurrentFont(font);
      static_cast<QFontDialog*>(fonts)->accept();
    });
    QTest::mouseClick(Find<QPushButton>(dialog, "FontButton"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditBarcodeControl(engine, nullptr, &control, nullptr));
  // Written: the code, transparency, the font and the background.
  EXPECT_EQ(control.barcode.text, "ABC-1");
  EXPECT_FALSE(control.barcode.transparent);
  EXPECT_EQ(control.barcode.font.name, "DejaVu Sans");
  EXPECT_EQ(control.barcode.font.size, 11);
  EXPECT_EQ(control.barcode.color, 0xFF0000u);  // blue, as 0x00BBGGRR
  // Not written: the width and everything after it.
  EXPECT_EQ(control.barcode.char_width, 9);
  EXPECT_EQ(control.barcode.bar_type, barcode::btCode39);
  EXPECT_EQ(control.barcode.prefix, "84");
  EXPECT_EQ(control.barcode.fg_color, 0u);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind("error: El ancho de carácter \"\" no es un número entero", 0),
            0u)
      << messages.shown[0];
}

// The preview says what the symbology cannot carry.
TEST_F(BarcodeDialogsTest, PreviewSaysWhatCannotBeEncoded) {
  struct Case {
    barcode::TBarType type;
    const char* text;
    const char* addon;
    const char* warning;  // "" none
    const char* printed;
  };
  const Case cases[] = {
      {barcode::btEAN13, "841234567890", "", "", "Se imprime: 8412345678905"},
      {barcode::btEAN13, "84123456789A", "", "EAN-13 solo codifica dígitos: «A» se imprime como 0.",
       "Se imprime: 8412345678905"},
      {barcode::btEAN13, "8412345678901", "",
       "El dígito de control escrito (1) no es el de este código: se imprime 8412345678905.",
       "Se imprime: 8412345678905"},
      {barcode::btEAN13, "841234567890", "123",
       "El suplemento lleva 2 o 5 dígitos: 123 se imprime como 00123.",
       "Se imprime: 8412345678905 00123"},
      {barcode::btEAN8, "1234567", "12", "EAN-8 no lleva suplemento: el suplemento no se imprime.",
       "Se imprime: 12345670"},
      {barcode::btCode39, "ab#c", "", "Code 39 no puede codificar «#»: no se imprime.",
       "Se imprime: ABC"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Control control = Fixed(k.type);
    control.barcode.prefix = "";
    control.barcode.addon = "";
    TBarcodePropertyForm form(control, nullptr);
    form.show();
    QTest::keyClicks(Find<QLineEdit>(&form, "TextEdit"), QString::fromUtf8(k.text));
    QTest::keyClicks(Find<QLineEdit>(&form, "AddonEdit"), QString::fromUtf8(k.addon));
    EXPECT_EQ(Find<QLabel>(&form, "avisos")->text(), QString::fromUtf8(k.warning));
    EXPECT_EQ(Find<QLabel>(&form, "codigo_impreso")->text(), QString::fromUtf8(k.printed));
  }
  // An add-on takes five characters from the keyboard.
  TBarcodePropertyForm form(Fixed(barcode::btEAN13), nullptr);
  QLineEdit* addon = Find<QLineEdit>(&form, "AddonEdit");
  addon->clear();
  QTest::keyClicks(addon, QStringLiteral("1234567"));
  EXPECT_EQ(addon->text(), QStringLiteral("12345"));
}

// "&Fuente..." and "Color &fondo..." share Alt+F: the keys go from one to the other and open
// neither dialog.
TEST_F(BarcodeDialogsTest, AltFMovesBetweenTheFontAndBackgroundButtons) {
  TBarcodePropertyForm form(Fixed(barcode::btCode39), nullptr);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QPushButton* font = Find<QPushButton>(&form, "FontButton");
  QPushButton* background = Find<QPushButton>(&form, "ColorButton");
  QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
  QWidget* first = QApplication::focusWidget();
  EXPECT_TRUE(first == font || first == background);
  QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
  EXPECT_NE(QApplication::focusWidget(), first);
  EXPECT_TRUE(QApplication::focusWidget() == font || QApplication::focusWidget() == background);
  EXPECT_EQ(QApplication::activeModalWidget(), &form);
  // Alt+1 opens the bar colour's dialog at once (a mnemonic of its own).
  const auto opened =
      OnModal("ColorDialog", [](QWidget* colors) { static_cast<QDialog*>(colors)->reject(); });
  QTest::keyClick(&form, Qt::Key_1, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return *opened; }));
}

// The designer's lock leaves the code as it is: the text, or the table and field.
TEST_F(BarcodeDialogsTest, BlockChangeDisablesTheCode) {
  Control fixed = Fixed(barcode::btEAN13);
  fixed.barcode.block_change = true;
  TBarcodePropertyForm form(fixed, nullptr);
  EXPECT_FALSE(Find<QLineEdit>(&form, "TextEdit")->isEnabled());
  EXPECT_TRUE(Find<QLineEdit>(&form, "PrefixEdit")->isEnabled());

  FakeTables tables;
  tables.components = {"TB_ARTICULOS", "TB_CLIENTES"};
  tables.fields = {{"TB_ARTICULOS", {"REFERENCIA"}}, {"TB_CLIENTES", {"NIF"}}};
  Control bound = report::NewControl(ControlClass::kDBBarcode);
  bound.data_set = "TB_ARTICULOS";
  bound.data_field = "REFERENCIA";
  bound.barcode.block_change = true;
  TDBBarcodePropertyForm db(bound, &tables, nullptr);
  EXPECT_FALSE(Find<QComboBox>(&db, "DatasetCombobox")->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(&db, "DataFieldComboBox")->isEnabled());
  EXPECT_TRUE(Find<QComboBox>(&db, "TypeComboBox")->isEnabled());
}

TEST_F(BarcodeDialogsTest, DataBoundDialogWithOneTableAndWithTwo) {
  FakeTables tables;
  tables.components = {"TB_ARTICULOS"};
  tables.fields = {{"TB_ARTICULOS", {"REFERENCIA", "CODIGO", "PVP_EU", "DESCRIPCIO"}},
                   {"TB_CLIENTES", {"NOMBRE", "NIF"}}};
  // One table: given to a control without one as the dialog opens; the field list stands alone,
  // wide, where the table list would be.
  Control control = report::NewControl(ControlClass::kDBBarcode);
  OnNextModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), QStringLiteral("DBBarcodePropertyForm"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Campo datos Cod.Barras TB_ARTICULOS"));
    auto* datasets = Find<QComboBox>(dialog, "DatasetCombobox");
    auto* fields = Find<QComboBox>(dialog, "DataFieldComboBox");
    EXPECT_FALSE(datasets->isVisible());
    EXPECT_EQ(fields->x(), datasets->x());
    EXPECT_EQ(fields->width(), 385);
    EXPECT_EQ(Items(fields), QStringList({"CODIGO", "DESCRIPCIO", "PVP_EU", "REFERENCIA"}));
    EXPECT_EQ(fields->currentIndex(), -1);
    // A name typed that the table lacks is told; a field's name in any case is not.
    auto* warnings = Find<QLabel>(dialog, "avisos");
    QTest::keyClicks(fields, QStringLiteral("REFERENCIAS"));
    EXPECT_TRUE(warnings->text().contains(QStringLiteral("no tiene el campo «REFERENCIAS»")))
        << warnings->text().toStdString();
    QTest::keyClick(fields, Qt::Key_Backspace);
    fields->setEditText(QStringLiteral("referencia"));
    EXPECT_FALSE(warnings->text().contains(QStringLiteral("no tiene el campo")))
        << warnings->text().toStdString();
    QTest::mouseClick(Find<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditBarcodeControl(engine, &tables, &control, nullptr));
  EXPECT_EQ(control.data_set, "TB_ARTICULOS");
  EXPECT_EQ(control.data_field, "");

  // Two tables: the table chosen refills the fields; both are written back.
  tables.components = {"TB_ARTICULOS", "TB_CLIENTES"};
  control.data_field = "PVP_EU";
  OnNextModal([](QWidget* dialog) {
    auto* datasets = Find<QComboBox>(dialog, "DatasetCombobox");
    auto* fields = Find<QComboBox>(dialog, "DataFieldComboBox");
    EXPECT_TRUE(datasets->isVisible());
    EXPECT_LT(fields->width(), 385);
    EXPECT_GT(fields->x(), datasets->x());
    EXPECT_EQ(datasets->currentText(), QStringLiteral("TB_ARTICULOS"));
    EXPECT_EQ(fields->currentText(), QStringLiteral("PVP_EU"));
    datasets->setFocus();
    QTest::keyClick(datasets, Qt::Key_Down);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Campo datos Cod.Barras TB_CLIENTES"));
    EXPECT_EQ(Items(fields), QStringList({"NIF", "NOMBRE"}));
    EXPECT_EQ(fields->currentText(), QString());
    fields->setCurrentIndex(0);
    Find<QComboBox>(dialog, "TypeComboBox")->setCurrentIndex(0);
    QTest::mouseClick(Find<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditBarcodeControl(engine, &tables, &control, nullptr));
  EXPECT_EQ(control.data_set, "TB_CLIENTES");
  EXPECT_EQ(control.data_field, "NIF");
  EXPECT_EQ(control.barcode.bar_type, barcode::btCode128);
}

// --- In the designer ---------------------------------------------------------------------------

class BarcodeDesignerTest : public DesignerFixture {
 protected:
  void SetUp() override { StartTables(12); }

  // The designer as the program sets it up: the barcode dialogs open after an insert.
  ReportDesignerWindow& Open(const std::string& path) {
    designer::DesignerOptions options = Options();
    options.barcode_dialog = [this](Control* control, QWidget* parent) {
      return EditBarcodeControl(engine, tables_.get(), control, parent);
    };
    return Show(options, path);
  }

  // Prints a saved layout to a PDF through the main window's report designer component, and
  // reads every barcode of its pages.
  std::vector<std::string> PrintAndDecode(const std::string& path) {
    shell::ReportDesignerDialog component(engine);
    component.owner = main_.get();
    const std::string pdf = dir.File("impreso.pdf");
    component.PrintToFile = pdf;
    EXPECT_TRUE(component.PrintReport(path)) << component.LastError();
    EXPECT_TRUE(std::filesystem::exists(pdf));
    report::testing::Capture(report::testing::FindOnPath("pdftoppm") + " -r 300 -png '" + pdf +
                             "' '" + dir.File("pagina") + "' 2>/dev/null");
    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().rfind("pagina", 0) == 0) pages.push_back(entry.path());
    }
    std::sort(pages.begin(), pages.end());
    std::vector<std::string> codes;
    for (const auto& page : report::testing::DecodeImages(pages))
      codes.insert(codes.end(), page.begin(), page.end());
    std::sort(codes.begin(), codes.end());
    return codes;
  }
};

TEST_F(BarcodeDesignerTest, PaletteKindsAreRegisteredByNumber) {
  const designer::PaletteKind* fixed = designer::KindByNumber(20);
  const designer::PaletteKind* bound = designer::KindByNumber(19);
  ASSERT_NE(fixed, nullptr);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(fixed->cls, ControlClass::kBarcode);
  EXPECT_EQ(bound->cls, ControlClass::kDBBarcode);
  EXPECT_STREQ(fixed->display_name, "Barcode");
  EXPECT_STREQ(bound->display_name, "Barcode");
  EXPECT_STREQ(fixed->picture, "Barcode");
  EXPECT_STREQ(bound->picture, "DBBarcode");
  EXPECT_FALSE(ui::Picture("Barcode").pixmap(QSize(28, 28)).isNull());
  EXPECT_FALSE(ui::Picture("DBBarcode").pixmap(QSize(28, 28)).isNull());
  EXPECT_EQ(designer::KindByNumber(0), nullptr);
}

// A fixed barcode put on a label, set up in the dialog that opens on it, undone and redone as one
// step, widened by its automatic width, saved, printed to PDF: the decoder reads the code typed.
TEST_F(BarcodeDesignerTest, FixedBarcodeInsertedEditedSavedPrintedAndScanned) {
  const std::string path = app + "Reportes/BARRAS.QRP";
  ReportDesignerWindow& window = Open(path);
  designer::DesignDocument& doc = window.document();
  OnNextModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), QStringLiteral("BarcodePropertyForm"));
    QLineEdit* text = Find<QLineEdit>(dialog, "TextEdit");
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("841234567890"));
    Find<QComboBox>(dialog, "TypeComboBox")->setCurrentIndex(3);           // EAN-13
    QTest::keyClick(Find<QLineEdit>(dialog, "TextEdit"), Qt::Key_Return);  // "Aceptar"
  });
  QTest::mouseClick(Find<QToolButton>(&window, "insertar_barras"), Qt::LeftButton);
  ASSERT_EQ(doc.selection().size(), 1u);
  const designer::ControlRef ref = doc.selection().front();
  EXPECT_EQ(doc.control(ref).barcode.text, "841234567890");
  EXPECT_EQ(doc.control(ref).barcode.bar_type, barcode::btEAN13);
  // Inserting it and setting it up: one step.
  EXPECT_EQ(doc.undo_stack()->count(), 1);
  doc.undo_stack()->undo();
  EXPECT_TRUE(doc.band(BandType::rbDetail)->controls.empty());
  doc.undo_stack()->redo();
  ASSERT_TRUE(doc.Exists(ref));
  EXPECT_EQ(doc.control(ref).barcode.text, "841234567890");

  // Enter on the chosen barcode opens its dialog again: "Ajustar a lo ancho" with a character
  // width of 4 makes it 14 x 4 pixels wide, in the layout too, undoably.
  OnNextModal([](QWidget* dialog) {
    QTest::keyClick(Find<QCheckBox>(dialog, "AutoSizeCheckbox"), Qt::Key_Space);
    QLineEdit* width = Find<QLineEdit>(dialog, "CharWidthEdit");
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("24"));
    QTest::mouseClick(Find<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
  });
  QTest::keyClick(window.canvas(), Qt::Key_Return);
  EXPECT_EQ(doc.control(ref).width, 14 * 24);
  EXPECT_EQ(doc.undo_stack()->count(), 2);
  doc.undo_stack()->undo();
  EXPECT_EQ(doc.control(ref).width, 80);
  EXPECT_FALSE(doc.control(ref).barcode.auto_width);
  doc.undo_stack()->redo();
  // Resizing it by keys keeps the width it prints with.
  QTest::keyClick(window.canvas(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(doc.control(ref).width, 14 * 24);

  // "Propiedades..." and a double click do the same; Cancel leaves no step.
  for (int way = 0; way < 2; ++way) {
    const auto seen = OnNextModal([](QWidget* dialog) {
      QTest::mouseClick(Find<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
    });
    if (way == 0) {
      window.findChild<QAction*>(QStringLiteral("propiedades"))->trigger();
    } else {
      QTest::mouseDClick(window.canvas()->viewport(), Qt::LeftButton, {},
                         window.canvas()->ControlRect(ref).center().toPoint());
    }
    EXPECT_TRUE(*seen);
    EXPECT_EQ(doc.undo_stack()->count(), 2);
    EXPECT_EQ(doc.undo_stack()->index(), 2);
  }

  ASSERT_TRUE(window.SaveTo(path));
  const std::vector<std::string> codes = PrintAndDecode(path);
  // Once per record of the report's table, each read as the code set in the dialog.
  ASSERT_FALSE(codes.empty());
  for (const std::string& c : codes)
    EXPECT_EQ(c, "EAN-13:8412345678905");
}

// A data-bound EAN-13 over the articles, its field chosen in its dialog: every record prints its
// own reference.
TEST_F(BarcodeDesignerTest, DataBoundBarcodePrintsEachRecordsField) {
  const std::string path = app + "Reportes/REFERENCIAS.QRP";
  ReportDesignerWindow& window = Open(path);
  designer::DesignDocument& doc = window.document();
  doc.SetBandHeight(BandType::rbDetail, 70);
  OnNextModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), QStringLiteral("DBBarcodePropertyForm"));
    auto* datasets = Find<QComboBox>(dialog, "DatasetCombobox");
    EXPECT_EQ(datasets->currentText(), QStringLiteral("TB_ARTICULOS"));
    auto* fields = Find<QComboBox>(dialog, "DataFieldComboBox");
    fields->setCurrentIndex(fields->findText(QStringLiteral("REFERENCIA")));
    Find<QComboBox>(dialog, "TypeComboBox")->setCurrentIndex(3);
    QTest::mouseClick(Find<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
  });
  QTest::mouseClick(Find<QToolButton>(&window, "insertar_barras_campo"), Qt::LeftButton);
  const Control& code = doc.control(doc.selection().front());
  EXPECT_EQ(code.data_field, "REFERENCIA");
  EXPECT_EQ(code.data_set, "TB_ARTICULOS");
  doc.SetGeometries({{doc.selection().front(), {10, 4, 200, 60}}}, QStringLiteral("Tamaño"));
  ASSERT_TRUE(window.SaveTo(path));

  std::vector<std::string> expected;
  {
    dataset::TTzDbf articles(engine, "LEER");
    articles.SetDbfFileName(data_folder + "/datos_a.dbf");
    articles.Open();
    for (articles.First(); !articles.Eof(); articles.Next()) {
      if (articles.IsDeleted()) continue;
      expected.push_back("EAN-13:" + barcode::AssembleEan13(
                                         "", articles.FieldByName("REFERENCIA").AsString(), ""));
    }
    articles.Close();
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(expected.size(), 12u);
  EXPECT_EQ(PrintAndDecode(path), expected);
}

}  // namespace
}  // namespace rotu::ui::testing
