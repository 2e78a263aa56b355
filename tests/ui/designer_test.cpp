// The report designer as staff use it: controls inserted from the palette and the field list,
// moved and resized by mouse and keys with and without the grid, aligned, cut and pasted between
// windows, undone and redone; label sheets from the catalogue; expressions checked as they are
// typed; files that read back identically, and damaged files that open nothing.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "designer/canvas.h"
#include "designer/catalogue.h"
#include "designer/designer_window.h"
#include "designer/page_setup_dialog.h"
#include "designer/property_panel.h"
#include "designer_fixture.h"
#include "report/layout_file.h"
#include "report/report_support.h"
#include "shell/design_tables.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"

namespace rotu::ui::testing {
namespace {

using designer::ControlRef;
using designer::DesignCanvas;
using designer::Geometry;
using designer::ReportDesignerWindow;
using report::BandType;
using report::ControlClass;

// A layout with two text controls in its detail band, to move, align and paste.
std::string TwoLabels() {
  // Builds the layout in memory and returns its text form, so a test can write it as a file or cut
  // it short to make a damaged one. The data set matches the default table that Options() gives,
  // so fields inserted later bind to the same table.
  report::Layout layout;
  layout.data_set = "TB_ARTICULOS";
  report::Band detail;
  detail.type = BandType::rbDetail;
  detail.height = 120;
  // The move tests expect Uno at 80 x 20 although only left and top are set here, so that size
  // comes from NewControl's defaults.
  report::Control a = report::NewControl(ControlClass::kLabel);
  a.name = "Uno";
  a.caption = "Uno";
  a.left = 20;
  a.top = 10;
  // Copying Uno keeps its class and height, so the two controls differ only in the fields set
  // below.
  report::Control b = a;
  b.name = "Dos";
  b.caption = "Dos";
  b.left = 130;
  b.top = 50;
  b.width = 60;
  // Order matters: tests address Uno as ControlRef{rbDetail, 0} and Dos as ControlRef{rbDetail,
  // 1}.
  detail.controls = {a, b};
  layout.bands.push_back(detail);
  return report::FormatLayout(layout);
}

class DesignerTest : public DesignerFixture {
 protected:
  // Forty articles: the printing test expects 24 labels on the first sheet and the other 16 on a
  // second page.
  void SetUp() override { StartTables(40); }

  ReportDesignerWindow& Open(const std::string& path) { return Show(Options(), path); }
  ReportDesignerWindow& OpenTwoLabels() {
    // The file is rewritten on every call, so a window opened after another one saved DOS.QRP
    // still starts from the TwoLabels text.
    WriteText(app + "Reportes/DOS.QRP", TwoLabels());
    return Open(app + "Reportes/DOS.QRP");
  }

  // Saves, then parses the file back through the loader, so checks run on what a later reader gets
  // rather than on the document in memory. If the load fails, the failure is recorded and an empty
  // layout is returned.
  static report::Layout Saved(ReportDesignerWindow& window, const std::string& path) {
    EXPECT_TRUE(window.SaveTo(path));
    report::Layout layout;
    std::string error;
    EXPECT_TRUE(report::LoadLayoutFile(path, &layout, &error)) << error;
    return layout;
  }

  // A drag with the left button, in the canvas's viewport coordinates.
  static void Drag(DesignCanvas* canvas, QPointF from, QPointF to,
                   Qt::KeyboardModifiers modifiers = {}) {
    // Mouse events go to the viewport, which is the widget that receives them in the scroll area,
    // not to the canvas itself.
    QWidget* view = canvas->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QApplication::sendEvent(view, &press);
    // Four intermediate moves make the canvas see a drag in steps rather than a jump; step 4 lands
    // exactly on `to`. For example, from (0, 0) to (8, 4) the moves are (2, 1), (4, 2), (6, 3) and
    // (8, 4).
    for (int step = 1; step <= 4; ++step) {
      const QPointF at = from + (to - from) * step / 4.0;
      // During a move no button changes, but the left one is still held, hence NoButton for the
      // button and LeftButton for the buttons.
      QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                       modifiers);
      QApplication::sendEvent(view, &move);
    }
    // On release the left button is the one that changed and none remains held.
    QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(view, &release);
  }
  static void Click(DesignCanvas* canvas, QPointF at, Qt::KeyboardModifiers modifiers = {}) {
    // QTest clicks take whole pixels, so the point is rounded.
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, modifiers, at.toPoint());
  }
  // Actions are found by object name. The enabled check makes a test fail when the user could not
  // run the action either. An ASSERT failure here returns only from this helper, and the calling
  // test goes on.
  static void Trigger(QWidget* window, const char* action) {
    QAction* a = window->findChild<QAction*>(QLatin1String(action));
    ASSERT_NE(a, nullptr) << action;
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
  }
};

// Each palette click appends one control to the detail band, in palette order, as the
// index-by-index checks below rely on.
TEST_F(DesignerTest, EveryControlKindInsertsFromThePaletteAndReadsBack) {
  ReportDesignerWindow& window = Open(app + "Reportes/NUEVA.QRP");
  for (const designer::PaletteKind& kind : designer::PaletteKinds()) {
    QTest::mouseClick(Find<QToolButton>(&window, kind.id), Qt::LeftButton);
  }
  // A field dragged from the list (here: Enter on it, the keyboard's way).
  QListWidget* fields = window.field_list();
  // More than ten fields shows that the list was filled from the linked table.
  ASSERT_GT(fields->count(), 10);
  fields->setCurrentRow(0);
  // Enter on the current item inserts that field, which becomes the last control.
  QTest::keyClick(fields, Qt::Key_Return);

  const std::string path = app + "Reportes/NUEVA.QRP";
  const report::Layout saved = Saved(window, path);
  const report::Band* detail = saved.FindBand(BandType::rbDetail);
  ASSERT_NE(detail, nullptr);
  const auto& kinds = designer::PaletteKinds();
  // One control per palette kind, plus the field from the list.
  ASSERT_EQ(detail->controls.size(), kinds.size() + 1);
  std::vector<std::string> names;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const report::Control& c = detail->controls[i];
    SCOPED_TRACE(kinds[i].id);
    EXPECT_EQ(c.cls, kinds[i].cls);
    if (c.cls == ControlClass::kShape) {
      EXPECT_EQ(c.shape, kinds[i].shape);
    }
    // Data-bound kinds take the default table from Options().
    if (c.cls == ControlClass::kDBText || c.cls == ControlClass::kDBBarcode) {
      EXPECT_EQ(c.data_set, "TB_ARTICULOS");
    }
    if (c.cls == ControlClass::kExpr) {
      EXPECT_FALSE(c.expression.empty());
    }
    names.push_back(c.name);
  }
  // The field inserted from the list carries the text of the item as its data field.
  EXPECT_EQ(detail->controls.back().data_field, Utf8(fields->item(0)->text()));
  // Every control has a name of its own.
  std::sort(names.begin(), names.end());
  // After sorting, std::unique returns end only when no two neighbours are equal, that is, when
  // every name is distinct.
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  // The saved file is what the designer shows, and `rotu layout check` takes it.
  EXPECT_EQ(saved, window.document().layout());
  // Runs the built command-line tool as a separate process. The path is single-quoted for the
  // shell and the output is discarded. std::system gives 0 only when the command succeeds.
  const std::string check = std::string(ROTU_BINARY_DIR) + "/src/app/rotu/rotu layout check '" +
                            path + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0);
  // A successful save clears the modified mark.
  EXPECT_FALSE(window.isWindowModified());
}

TEST_F(DesignerTest, FieldDroppedOnABandBecomesADataField) {
  ReportDesignerWindow& window = OpenTwoLabels();
  DesignCanvas* canvas = window.canvas();
  // Maps a point in detail-band coordinates to viewport pixels. The fractional values make the
  // snapping visible.
  const QPointF at = canvas->ViewportPoint(BandType::rbDetail, QPointF(40.3, 70.6));
  QMimeData mime;
  mime.setData(QLatin1String(designer::kFieldMimeType), QByteArray("PVP_EU"));
  // The drag must be accepted on enter; only then is the drop meaningful. The assertion checks
  // that the canvas recognises the field MIME type.
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(canvas->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(canvas->viewport(), &drop);
  const auto& controls = window.document().band(BandType::rbDetail)->controls;
  // The dropped field is appended after Uno and Dos.
  ASSERT_EQ(controls.size(), 3u);
  const report::Control& field = controls.back();
  EXPECT_EQ(field.cls, ControlClass::kDBText);
  EXPECT_EQ(field.data_set, "TB_ARTICULOS");
  EXPECT_EQ(field.data_field, "PVP_EU");
  // On the grid, at the point it was let go.
  EXPECT_NEAR(field.left, designer::Snap(40.3, canvas->grid_step()), 1e-6);
  EXPECT_NEAR(field.top, designer::Snap(70.6, canvas->grid_step()), 1e-6);
}

TEST_F(DesignerTest, MoveAndResizeByKeysAndMouseWithAndWithoutSnap) {
  ReportDesignerWindow& window = OpenTwoLabels();
  DesignCanvas* canvas = window.canvas();
  auto& doc = window.document();
  const ControlRef uno{BandType::rbDetail, 0};
  const double grid = canvas->grid_step();  // 1 mm
  const double s = canvas->scale();
  // line(k) is the position of the k-th grid line, used for the snapped expectations.
  const auto line = [&](int k) { return k * grid; };
  struct Case {
    const char* what;
    bool snap;
    std::function<void()> act;
    Geometry expected;
  };
  const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) {
    return [=] { QTest::keyClick(canvas, k, m); };
  };
  // Both are taken once, before any case runs. That works only because each case is undone, so Uno
  // is back at (20, 10, 80, 20) before the next one.
  const QPointF centre = canvas->ControlRect(uno).center();
  const QRectF rect = canvas->ControlRect(uno);
  // Each case starts from Uno at (20, 10, 80, 20). Arrows move with snapping to the next grid line
  // in that direction; without snapping they move one grid step. Ctrl moves by 1 whatever the snap
  // setting. Shift changes the size instead of the position: Shift+right snaps the right edge, 20
  // + 80 = 100, to line(27), so the width is line(27) - 20. Drags are scaled by s so that 31, 17
  // pixels × s are 31, 17 design units: freely 20 + 31 = 51 and 10 + 17 = 27. The lower right
  // corner (100, 30) dragged by (13, 9) reaches (113, 39).
  const Case cases[] = {
      {"right, snapping: to the next grid line", true, key(Qt::Key_Right), {line(6), 10, 80, 20}},
      {"right, free: one grid step", false, key(Qt::Key_Right), {20 + grid, 10, 80, 20}},
      {"up, snapping", true, key(Qt::Key_Up), {20, line(2), 80, 20}},
      {"Ctrl+left: one pixel", true, key(Qt::Key_Left, Qt::ControlModifier), {19, 10, 80, 20}},
      {"Shift+right: wider to the next line",
       true,
       key(Qt::Key_Right, Qt::ShiftModifier),
       {20, 10, line(27) - 20, 20}},
      {"Shift+down, free", false, key(Qt::Key_Down, Qt::ShiftModifier), {20, 10, 80, 20 + grid}},
      {"Ctrl+Shift+up: a pixel lower",
       true,
       key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier),
       {20, 10, 80, 19}},
      {"mouse drag, snapping",
       true,
       [&] { Drag(canvas, centre, centre + QPointF(31, 17) * s); },
       {designer::Snap(20 + 31, grid), designer::Snap(10 + 17, grid), 80, 20}},
      {"mouse drag, free",
       false,
       [&] { Drag(canvas, centre, centre + QPointF(31, 17) * s); },
       {51, 27, 80, 20}},
      {"lower right handle, snapping",
       true,
       [&] { Drag(canvas, rect.bottomRight(), rect.bottomRight() + QPointF(13, 9) * s); },
       {20, 10, designer::Snap(113, grid) - 20, designer::Snap(39, grid) - 10}},
      {"left handle, free",
       false,
       [&] {
         // The middle of the left edge. Dragging it 7 to the left moves the left edge from 20 to
         // 13 and widens the control from 80 to 87, keeping the right edge at 100.
         const QPointF handle(rect.left(), rect.center().y());
         Drag(canvas, handle, handle + QPointF(-7, 0) * s);
       },
       {13, 10, 87, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Snapping is set per case because the cases alternate between snapping and free.
    canvas->SetSnap(c.snap);
    // Each case selects Uno alone, so the action applies only to Uno.
    doc.Select({uno});
    c.act();
    const Geometry g = doc.geometry(uno);
    EXPECT_NEAR(g.left, c.expected.left, 1e-6);
    EXPECT_NEAR(g.top, c.expected.top, 1e-6);
    EXPECT_NEAR(g.width, c.expected.width, 1e-6);
    EXPECT_NEAR(g.height, c.expected.height, 1e-6);
    // The other control stays where it was; undo puts this one back.
    EXPECT_EQ(doc.geometry({BandType::rbDetail, 1}), (Geometry{130, 50, 60, 20}));
    // Every action must be a single undo step. One undo restores the start, which the next case
    // depends on.
    doc.undo_stack()->undo();
    EXPECT_EQ(doc.geometry(uno), (Geometry{20, 10, 80, 20}));
  }
  // A control cannot be moved out of the coordinates a layout can hold.
  doc.Select({uno});
  // A huge move in both directions is clamped to ±kMaxCoordinate rather than stored as given.
  doc.MoveSelection(1e9, -1e9);
  EXPECT_EQ(doc.geometry(uno).left, report::kMaxCoordinate);
  EXPECT_EQ(doc.geometry(uno).top, -report::kMaxCoordinate);
}

TEST_F(DesignerTest, RubberBandAndShiftSelectThenAlignAndSize) {
  ReportDesignerWindow& window = OpenTwoLabels();
  DesignCanvas* canvas = window.canvas();
  auto& doc = window.document();
  const ControlRef uno{BandType::rbDetail, 0}, dos{BandType::rbDetail, 1};
  // A rubber band over both from empty paper.
  const QRectF area = *canvas->BandArea(BandType::rbDetail);
  Drag(canvas, area.topLeft() + QPointF(2, 2),
       canvas->ControlRect(dos).bottomRight() + QPointF(4, 4));
  EXPECT_EQ(doc.selection().size(), 2u);
  // Click chooses one, Shift+click adds the other: the first chosen leads.
  Click(canvas, canvas->ControlRect(dos).center());
  Click(canvas, canvas->ControlRect(uno).center(), Qt::ShiftModifier);
  ASSERT_EQ(doc.selection(), (std::vector<ControlRef>{dos, uno}));
  struct Case {
    const char* action;
    Geometry expected;  // of "Uno", following "Dos" (130, 50, 60 x 20)
  };
  // Uno (20, 10, 80, 20) against Dos (130, 50, 60, 20): right edges at 190 give left 110. Bottoms
  // at 70 give top 50. Dos's horizontal centre 160 minus half of 80 gives 120. Its vertical centre
  // 60 minus 10 gives 50. mismo_alto leaves 20, since both controls are already 20 tall.
  const Case cases[] = {
      {"alinear_izquierda", {130, 10, 80, 20}},  {"alinear_derecha", {110, 10, 80, 20}},
      {"alinear_arriba", {20, 50, 80, 20}},      {"alinear_abajo", {20, 50, 80, 20}},
      {"centrar_horizontal", {120, 10, 80, 20}}, {"centrar_vertical", {20, 50, 80, 20}},
      {"mismo_ancho", {20, 10, 60, 20}},         {"mismo_alto", {20, 10, 80, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    Trigger(&window, c.action);
    EXPECT_EQ(doc.geometry(uno), c.expected);
    EXPECT_EQ(doc.geometry(dos), (Geometry{130, 50, 60, 20}));
    EXPECT_EQ(doc.selection().front(), dos);
    // Undo only when the action left a step, so that each case starts from the original geometry.
    if (doc.undo_stack()->canUndo()) doc.undo_stack()->undo();
  }
  // Front and back change the painting order, and undo restores it.
  Trigger(&window, "al_fondo");
  EXPECT_EQ(doc.band(BandType::rbDetail)->controls.front().name, "Uno");
  doc.Select({dos});
  // Dos alone sent to the back moves to the start of the vector. The undo below reverts only this
  // step.
  Trigger(&window, "al_fondo");
  EXPECT_EQ(doc.band(BandType::rbDetail)->controls.front().name, "Dos");
  doc.undo_stack()->undo();
  EXPECT_EQ(doc.band(BandType::rbDetail)->controls.front().name, "Uno");
}

TEST_F(DesignerTest, CutAndPasteWithinAndBetweenWindows) {
  ReportDesignerWindow& one = OpenTwoLabels();
  auto& doc = one.document();
  // Dos, at index 1, is the control to cut.
  doc.Select({{BandType::rbDetail, 1}});
  const report::Control dos = doc.control({BandType::rbDetail, 1});
  Trigger(&one, "cortar");
  ASSERT_EQ(doc.band(BandType::rbDetail)->controls.size(), 1u);
  // The first paste clashes with nothing, so the whole control comes back identical at index 1.
  Trigger(&one, "pegar");
  ASSERT_EQ(doc.band(BandType::rbDetail)->controls.size(), 2u);
  EXPECT_EQ(doc.control({BandType::rbDetail, 1}), dos);
  // Pasted again, the copy moves off the original and takes a name of its own.
  Trigger(&one, "pegar");
  const report::Control copy = doc.control({BandType::rbDetail, 2});
  EXPECT_NE(copy.name, dos.name);
  EXPECT_EQ(copy.left, dos.left + 8);
  EXPECT_EQ(copy.caption, dos.caption);
  // The pasted control becomes the selection.
  EXPECT_EQ(doc.selection(), (std::vector<ControlRef>{{BandType::rbDetail, 2}}));

  // Into a label layout of another window, with its properties.
  ReportDesignerWindow& two = Open(app + "Reportes/ESTANTERIA.QRP");
  const size_t before = two.document().band(BandType::rbDetail)->controls.size();
  doc.Select({{BandType::rbDetail, 0}, {BandType::rbDetail, 1}});
  // The copy goes to the system clipboard under the controls MIME type, which is what lets a
  // separate window with its own document read it.
  Trigger(&one, "copiar");
  EXPECT_TRUE(
      QApplication::clipboard()->mimeData()->hasFormat(QLatin1String(designer::kControlsMimeType)));
  Trigger(&two, "pegar");
  const auto& controls = two.document().band(BandType::rbDetail)->controls;
  // `controls` is a reference, so it shows the band after the paste. The pasted controls are
  // appended after those that were there.
  ASSERT_EQ(controls.size(), before + 2);
  EXPECT_EQ(controls[before].caption, "Uno");
  EXPECT_EQ(controls[before + 1].caption, "Dos");
  EXPECT_TRUE(two.isWindowModified());
  // Text on the clipboard that is not controls pastes nothing.
  QApplication::clipboard()->setText(QStringLiteral("{\"Format\": 3}"));
  Trigger(&two, "pegar");
  EXPECT_EQ(controls.size(), before + 2);
}

TEST_F(DesignerTest, UndoingEveryChangeGivesBackTheIdenticalFile) {
  // The file bytes are read before the designer opens the file, as the reference for the final
  // comparison.
  const std::string original = ReadText(app + "Reportes/PRECIOS.QRP");
  ReportDesignerWindow& window = Open(app + "Reportes/PRECIOS.QRP");
  auto& doc = window.document();
  DesignCanvas* canvas = window.canvas();
  // A morning's changes: a move, a resize, an insert, a property, a delete, a band added and
  // one removed, a new page, pasted controls.
  doc.Select({{BandType::rbDetail, 0}});
  QTest::keyClick(canvas, Qt::Key_Right);
  QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
  QTest::mouseClick(Find<QToolButton>(&window, "insertar_rectangulo"), Qt::LeftButton);
  doc.Select({{BandType::rbDetail, 1}});
  // Property editors apply their value as soon as it is set, and the change becomes one undo step.
  auto* width = static_cast<QDoubleSpinBox*>(window.properties()->Editor("Width"));
  ASSERT_NE(width, nullptr);
  width->setValue(width->value() + 5);
  QTest::keyClick(canvas, Qt::Key_Delete);
  Trigger(&window, "banda_titulo");
  window.findChild<QAction*>(QStringLiteral("banda_resumen"))->trigger();
  designer::ReportHead head = doc.head();
  head.page.width = 297;
  head.page.height = 210;
  std::string error;
  // The page change goes through SetHead as one step named "Página"; if it is refused, `error`
  // says why.
  ASSERT_TRUE(doc.SetHead(head, QStringLiteral("Página"), &error)) << error;
  // All controls are selected and copied; copying records no step, and pasting duplicates them all
  // as one.
  doc.SelectAll();
  Trigger(&window, "copiar");
  Trigger(&window, "pegar");
  EXPECT_TRUE(window.isWindowModified());
  const std::string changed = report::FormatLayout(doc.layout());
  ASSERT_NE(changed, original);
  const int steps = doc.undo_stack()->count();
  // Nine steps: move, resize, insert, property, delete, band added, band removed, page and paste,
  // each one undo step.
  EXPECT_EQ(steps, 9);
  // Undoing through the action also checks that it stays enabled until the last step.
  for (int i = 0; i < steps; ++i)
    Trigger(&window, "deshacer");
  // Back at the state the file was opened in, the window counts as unchanged.
  EXPECT_FALSE(window.isWindowModified());
  Saved(window, app + "Reportes/DESHECHO.QRP");
  // Byte-identical to the file before opening: formatting the restored layout reproduces the
  // original text exactly.
  EXPECT_EQ(ReadText(app + "Reportes/DESHECHO.QRP"), original);
  for (int i = 0; i < steps; ++i)
    Trigger(&window, "rehacer");
  // Redoing every step reproduces the changed layout text exactly.
  EXPECT_EQ(report::FormatLayout(doc.layout()), changed);
}

TEST_F(DesignerTest, LabelSheetFromTheCatalogueIsSaved) {
  ReportDesignerWindow& window = Open(app + "Reportes/PRECIOS.QRP");
  // Registered before Trigger because the dialog runs modally inside that call, and this handler
  // drives it.
  OnNextModal([&](QWidget* dialog) {
    auto* setup = dynamic_cast<designer::PageSetupDialog*>(dialog);
    ASSERT_NE(setup, nullptr);
    // Typing the sheet code filters the catalogue down to one sheet.
    QTest::keyClicks(Find<QLineEdit>(dialog, "buscar_hoja"), QStringLiteral("L7163"));
    QListWidget* sheets = Find<QListWidget>(dialog, "hojas");
    ASSERT_EQ(sheets->count(), 1);
    sheets->setCurrentRow(0);
    QTest::keyClick(sheets, Qt::Key_Return);
    QTest::mouseClick(Find<QPushButton>(dialog, "aceptar"), Qt::LeftButton);
  });
  Trigger(&window, "pagina");
  const report::Layout saved = Saved(window, app + "Reportes/L7163.QRP");
  const report::LabelSettings& l = saved.labels;
  EXPECT_TRUE(l.enabled);
  EXPECT_EQ(l.label_width, 99.1);
  EXPECT_EQ(l.label_height, 38.1);
  EXPECT_EQ(l.columns, 2);
  EXPECT_EQ(l.rows, 7);
  EXPECT_EQ(l.column_gap, 2.5);
  EXPECT_EQ(l.row_gap, 0);
  EXPECT_EQ(l.first_label, 1);
  EXPECT_EQ(l.label_count, 1);
  EXPECT_EQ(saved.page.width, 210);
  EXPECT_EQ(saved.page.height, 297);
  EXPECT_EQ(saved.page.left_margin, 4.65);
  EXPECT_EQ(saved.page.top_margin, 15.15);
  // The detail band is the label: as tall as it.
  EXPECT_NEAR(saved.FindBand(BandType::rbDetail)->height, report::MmToDesign(38.1), 1e-9);
  // Undone in one step.
  Trigger(&window, "deshacer");
  EXPECT_FALSE(window.document().layout().labels.enabled);
}

// A sheet of price labels made from nothing, as a shop assistant makes it: a catalogue sheet,
// the description and the price from the field list, the article's EAN-13 from the palette with
// its properties, saved, then printed.
TEST_F(DesignerTest, PriceLabelsFromNothingPrintWithTheirBarcodes) {
  const std::string path = app + "Reportes/PRECIO_BARRAS.QRP";
  ReportDesignerWindow& window = Open(path);
  OnNextModal([&](QWidget* dialog) {
    // The catalogue sheet Apli 01273: 70 x 37 mm, 24 labels in 3 x 8, as
    // LabelCatalogue.BuiltInSheetsFitAndApply checks.
    QTest::keyClicks(Find<QLineEdit>(dialog, "buscar_hoja"), QStringLiteral("01273"));
    QListWidget* sheets = Find<QListWidget>(dialog, "hojas");
    ASSERT_EQ(sheets->count(), 1);
    // The item is clicked at its centre, as a user would, rather than set by code.
    QTest::mouseClick(sheets->viewport(), Qt::LeftButton, {},
                      sheets->visualItemRect(sheets->item(0)).center());
    QTest::mouseClick(Find<QPushButton>(dialog, "aceptar"), Qt::LeftButton);
  });
  Trigger(&window, "pagina");
  ASSERT_TRUE(window.document().layout().labels.enabled);
  QListWidget* fields = window.field_list();
  for (const char* name : {"DESCRIPCIO", "PVP_EU"}) {
    // findItems(...).value(0) gives nullptr when the field is missing, and the test then ends in a
    // failure.
    fields->setCurrentItem(fields->findItems(QLatin1String(name), Qt::MatchExactly).value(0));
    QTest::keyClick(fields, Qt::Key_Return);
  }
  // Each field stays within its 70 mm label, the long description too.
  for (const report::Control& c : window.document().band(report::BandType::rbDetail)->controls) {
    // The tolerance of 0.01 allows for the millimetre conversion.
    EXPECT_LE(c.left + c.width, report::MmToDesign(70) + 0.01) << c.data_field;
  }
  // The price moved under the description.
  for (int i = 0; i < 6; ++i)
    QTest::keyClick(window.canvas(), Qt::Key_Down);
  // The inserted barcode becomes the selection, so the property panel edits it.
  QTest::mouseClick(Find<QToolButton>(&window, "insertar_barras_campo"), Qt::LeftButton);
  designer::PropertyPanel* panel = window.properties();
  auto* type = qobject_cast<QComboBox*>(panel->Editor("BarType"));
  ASSERT_NE(type, nullptr);
  // Index 2 is the entry that the check below expects to be EAN-13.
  type->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, which Qt sends only for a user's choice.
  Q_EMIT type->activated(2);  // as a choice in the list does
  auto* field = qobject_cast<QComboBox*>(panel->Editor("DataField"));
  ASSERT_NE(field, nullptr);
  // The combo box is editable: the text is typed, then committed with Return in its line edit.
  field->setEditText(QStringLiteral("REFERENCIA"));
  QTest::keyClick(field->lineEdit(), Qt::Key_Return);
  static_cast<QDoubleSpinBox*>(panel->Editor("Width"))->setValue(38);
  static_cast<QDoubleSpinBox*>(panel->Editor("Top"))->setValue(14);
  // The selection's first control is the barcode just inserted.
  const report::Control& code = window.document().control(window.document().selection().front());
  EXPECT_EQ(code.barcode.bar_type, barcode::btEAN13);
  EXPECT_EQ(code.data_field, "REFERENCIA");
  ASSERT_TRUE(window.Save());

  // A folder for the page images that the command writes.
  const std::string pages = dir.File("pages");
  std::filesystem::create_directories(pages);
  // Prints labels with the layout as saved, using the command-line tool over the demo data.
  const report::testing::RotuRun run =
      report::testing::Rotu({"labels", "--folder", data_folder, "--layout", path, "--table",
                             "TB_ARTICULOS", "--png", pages, "--dpi", "200"});
  ASSERT_EQ(run.status, 0) << run.err;
  // rfind(..., 0) == 0 tests for a prefix. 40 records at 24 labels per sheet fill 2 pages.
  EXPECT_EQ(run.out.rfind("40 labels of 40 records on 2 pages", 0), 0u) << run.out;
  // Only the first page is decoded; at(0) holds the codes of that one image.
  std::vector<std::string> codes = report::testing::DecodeImages({pages + "/page-0001.png"}).at(0);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::unique(codes.begin(), codes.end()), codes.end());
  // A full first sheet holds 24 different codes, one per article.
  ASSERT_EQ(codes.size(), 24u);  // a full sheet of 3 x 8
  for (const std::string& c : codes)
    EXPECT_EQ(c.rfind("EAN-13:84", 0), 0u) << c;
}

TEST_F(DesignerTest, LabelSetupRefusesLabelsThatDoNotFitTheSheet) {
  ReportDesignerWindow& window = Open(app + "Reportes/ESTANTERIA.QRP");
  const report::Layout before = window.document().layout();
  OnNextModal([&](QWidget* dialog) {
    Find<QSpinBox>(dialog, "columnas")->setValue(4);  // 4 x 70 mm on 210 mm
    QTest::mouseClick(Find<QPushButton>(dialog, "aceptar"), Qt::LeftButton);
    // After the refusal the dialog is closed by hand, so that Trigger can return.
    EXPECT_TRUE(dialog->isVisible());  // refused, still open
    dialog->close();
  });
  Trigger(&window, "pagina");
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_NE(messages.shown.back().find("Las etiquetas no caben en el papel"), std::string::npos)
      << messages.shown.back();
  // The refused setup leaves the layout exactly as it was.
  EXPECT_EQ(window.document().layout(), before);
}

TEST_F(DesignerTest, BrokenExpressionIsRefusedAsTyped) {
  ReportDesignerWindow& window = Open(app + "Reportes/NUEVA.QRP");
  QTest::mouseClick(Find<QToolButton>(&window, "insertar_expresion"), Qt::LeftButton);
  auto& doc = window.document();
  // The inserted expression control is the selection; its default expression is the first value
  // kept.
  const ControlRef ref = doc.selection().front();
  const std::string first = doc.control(ref).expression;
  auto* editor = qobject_cast<QLineEdit*>(window.properties()->Editor("Expression"));
  ASSERT_NE(editor, nullptr);
  struct Case {
    const char* typed;
    bool valid;
  };
  const Case cases[] = {{"PVP_EU * 1.21", true},
                        {"PVP_EU *", false},
                        {"NO_EXISTE + 1", false},
                        {"TRIM(DESCRIPCIO) + \" \" + STR(PVP_EU, 8, 2)", true},
                        {"SUBSTR(DESCRIPCIO, 1", false}};
  // Holds the last valid expression. Broken ones must leave the control's expression unchanged.
  std::string kept = first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Select all, so that typing replaces the text.
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromUtf8(c.typed));
    // The status updates while typing, before Return commits anything.
    const QString status = Find<QLabel>(window.properties(), "prop_ExpressionStatus")->text();
    EXPECT_EQ(status.startsWith(QStringLiteral("Expresión correcta")), c.valid) << Utf8(status);
    // Return applies only expressions that passed the check.
    QTest::keyClick(editor, Qt::Key_Return);
    if (c.valid) kept = c.typed;
    EXPECT_EQ(doc.control(ref).expression, kept);
  }
  // A broken expression that came in a file is not saved either.
  report::Control broken = doc.control(ref);
  broken.expression = "PVP_EU +* 2";
  doc.ChangeControls({{ref, broken}}, QStringLiteral("x"));
  // Saving refuses and writes no file at all.
  EXPECT_FALSE(window.SaveTo(app + "Reportes/ROTA.QRP"));
  EXPECT_FALSE(std::filesystem::exists(app + "Reportes/ROTA.QRP"));
  EXPECT_NE(messages.shown.back().find("no es válida"), std::string::npos) << messages.shown.back();
}

TEST_F(DesignerTest, FieldListOfEachPosTableIsSorted) {
  ReportDesignerWindow& window = Open(app + "Reportes/NUEVA.QRP");
  auto& doc = window.document();
  for (const char* table :
       {"TB_ARTICULOS", "TB_CLIENTES", "TB_PROVEEDORES", "TB_REPORTES_ART", "TB_REFERENCIAS"}) {
    SCOPED_TRACE(table);
    designer::ReportHead head = doc.head();
    head.data_set = table;
    std::string error;
    // Changing the data set through SetHead also refreshes the field list.
    ASSERT_TRUE(doc.SetHead(head, QStringLiteral("Tabla"), &error));
    // The fields of the definition (what the demo files were made from), sorted by name.
    const shell::TableDefinition* definition = shell::FindTable(table);
    // Work tables show the fields of the table they are built from.
    if (definition->is_work_table()) definition = shell::FindTable(definition->work_source);
    std::vector<std::string> expected;
    for (const std::string& f : definition->fields) {
      // Each definition entry holds the name before the first comma; with no comma, find gives
      // npos and substr keeps the whole entry.
      std::string name = f.substr(0, f.find(','));
      // Upper-cased to match the names the list shows.
      for (char& ch : name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> shown;
    for (int i = 0; i < window.field_list()->count(); ++i)
      shown.push_back(Utf8(window.field_list()->item(i)->text()));
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(DesignerTest, SampleLayoutsOpenAndSaveUnchanged) {
  for (const char* name : {"DIRECCIONES.QRP", "ESTANTERIA.QRP", "PRECIOS.QRP"}) {
    SCOPED_TRACE(name);
    const std::string original = ReadText(app + "Reportes/" + name);
    ReportDesignerWindow& window = Open(app + "Reportes/" + name);
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_TRUE(window.windowTitle().contains(QString::fromUtf8(name)));
    ASSERT_TRUE(window.Save());
    // Saving unchanged must write the same bytes the file had.
    EXPECT_EQ(ReadText(app + "Reportes/" + name), original);
  }
}

TEST_F(DesignerTest, DamagedFileOpensNothingAndSaysWhy) {
  const std::string path = app + "Reportes/ROTO.QRP";
  // The first 300 characters of a valid layout, cut mid-file.
  const std::string damaged = TwoLabels().substr(0, 300);
  WriteText(path, damaged);
  designer::DesignerOptions options;
  options.tables = tables_.get();
  // Built directly rather than through Show, which would expect Start to succeed.
  ReportDesignerWindow window(engine, options, nullptr);
  EXPECT_FALSE(window.Start(path, false));
  ASSERT_EQ(messages.shown.size(), 1u);
  // The message names the file, then the loader's reason, which includes a line position.
  EXPECT_EQ(messages.shown[0].rfind("error: No se puede abrir el reporte ROTO.QRP:", 0), 0u)
      << messages.shown[0];
  EXPECT_NE(messages.shown[0].find("line"), std::string::npos);
  // A failed open never rewrites the file.
  EXPECT_EQ(ReadText(path), damaged);

  // Opened from a designer already at work, the work stays.
  ReportDesignerWindow& working = OpenTwoLabels();
  const report::Layout before = working.document().layout();
  // On a window already at work, a failed open keeps its document and its path.
  EXPECT_FALSE(working.OpenFile(path));
  EXPECT_EQ(working.document().layout(), before);
  EXPECT_TRUE(working.path().ends_with("DOS.QRP"));
}

TEST_F(DesignerTest, ClosingAsksToSaveUnsavedChanges) {
  ReportDesignerWindow& window = OpenTwoLabels();
  const std::string path = app + "Reportes/DOS.QRP";
  const std::string original = ReadText(path);
  window.document().SelectAll();
  QTest::keyClick(window.canvas(), Qt::Key_Delete);
  // "[*]" is Qt's placeholder, shown as the modified mark while isWindowModified is true.
  EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("[*]")));
  EXPECT_TRUE(window.isWindowModified());
  struct Case {
    engine::MessageService::Answer answer;
    bool closes;
    bool saved;
  };
  using A = engine::MessageService::Answer;
  // Cancel comes first, because after Yes the window is closed. three_way is the answer the
  // message service gives to the three-way question.
  for (const Case& c : {Case{A::kCancel, false, false}, Case{A::kYes, true, true}}) {
    messages.three_way = c.answer;
    messages.shown.clear();
    EXPECT_EQ(window.close(), c.closes);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "ask3: ¿Desea guardar los cambios del reporte DOS.QRP?");
    // The file differs from the original only when the answer saved it.
    EXPECT_EQ(ReadText(path) != original, c.saved);
  }
  // No: closes and leaves the file as it was.
  ReportDesignerWindow& again = OpenTwoLabels();
  again.document().SelectAll();
  again.document().DeleteSelection();
  messages.three_way = A::kNo;
  EXPECT_TRUE(again.close());
  // With No, the window closes and the file keeps the text written above.
  EXPECT_EQ(ReadText(path), TwoLabels());
}

TEST_F(DesignerTest, NewAndEditFromTheMainWindow) {
  // The tables were built over the fixture's main window, so they are released before that window
  // is closed and reset.
  tables_.reset();
  main_->FormClose();
  main_.reset();
  auto menu = Start();
  // "&Nuevo": a new report "Nuevo" printing from the linked articles.
  bool seen = false;
  OnNextModal([&](QWidget* dialog) {
    auto* window = dynamic_cast<ReportDesignerWindow*>(dialog);
    ASSERT_NE(window, nullptr);
    QTest::qWait(20);  // the New command runs once the window shows
    seen = true;
    EXPECT_TRUE(window->path().ends_with("Reportes/Nuevo.QRP"));
    EXPECT_EQ(window->document().layout().data_set, "TB_ARTICULOS");
    EXPECT_EQ(window->document().layout().title, "Nuevo");
    EXPECT_GT(window->field_list()->count(), 10);
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("previo"))->isEnabled());
    window->close();
  });
  // BitBtn1 is the "&Nuevo" button.
  QTest::mouseClick(Find<QToolButton>(menu.get(), "BitBtn1"), Qt::LeftButton);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(menu->designer().PrintIfEmpty);

  // "&Editar": the report list, then the designer on the file chosen.
  seen = false;
  // The designer opens only after a file is chosen in the list dialog, which is the next modal and
  // is handled below; this handler is matched by class name.
  OnModal("TReportDesigner", [&](QWidget* dialog) {
    auto* window = dynamic_cast<ReportDesignerWindow*>(dialog);
    seen = true;
    EXPECT_TRUE(window->path().ends_with("ESTANTERIA.QRP"));
    EXPECT_TRUE(window->document().layout().labels.enabled);
    window->close();
  });
  OnNextModal([&](QWidget* list) {
    QListWidget* files = Find<QListWidget>(list, "FileListBox1");
    QListWidgetItem* item = files->findItems(QStringLiteral("ESTANTERIA.QRP"), {}).value(0);
    ASSERT_NE(item, nullptr);
    // Clicking the item chooses the file and opens the designer on it.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(item).center());
  });
  QTest::mouseClick(Find<QToolButton>(menu.get(), "BitBtn2"), Qt::LeftButton);
  EXPECT_TRUE(seen);

  // `rotulan --design FILE`: the designer alone on a file, its preview with the table's data
  // showing the layout as it stands, unsaved changes included.
  seen = false;
  int previews = 0;
  // The preview hook is replaced so that the job is checked instead of shown.
  menu->designer().preview = [&](shell::ReportJob& job) {
    ++previews;
    // The preview sees the title changed but not saved.
    EXPECT_EQ(job.layout.title, "Otro título");
    EXPECT_NE(job.tables, nullptr);
    std::string error;
    EXPECT_NE(job.tables->Find(job.layout.data_set, &error), nullptr) << error;
  };
  OnNextModal([&](QWidget* dialog) {
    auto* window = dynamic_cast<ReportDesignerWindow*>(dialog);
    seen = true;
    designer::ReportHead head = window->document().head();
    head.title = "Otro título";
    std::string error;
    EXPECT_TRUE(window->document().SetHead(head, QStringLiteral("Título"), &error));
    Trigger(window, "previo");
    // No at closing, so the changed title is not written to the file.
    messages.three_way = engine::MessageService::Answer::kNo;
    window->close();
  });
  // Returns once the modal designer has closed.
  menu->DesignFile(app + "Reportes/DIRECCIONES.QRP");
  EXPECT_TRUE(seen);
  // Exactly one preview ran.
  EXPECT_EQ(previews, 1);
}

// --- The catalogue and the grid, without windows ----------------------------------------------

TEST(LabelCatalogue, BuiltInSheetsFitAndApply) {
  // The catalogue test runs without windows.
  const auto& sheets = designer::BuiltInSheets();
  EXPECT_GE(sheets.size(), 30u);
  for (const designer::LabelSheet& sheet : sheets) {
    SCOPED_TRACE(sheet.Title('.'));
    // Every built-in sheet must fit its paper.
    EXPECT_TRUE(sheet.Fits());
    report::Layout layout;
    designer::ApplySheet(sheet, &layout);
    std::string error;
    // ReadsBack checks that the applied layout survives formatting and loading.
    EXPECT_TRUE(designer::ReadsBack(layout, &error)) << error;
    // Found again in the catalogue (or a sheet of another maker with the same labels).
    const int found = designer::FindSheet(sheets, layout);
    ASSERT_GE(found, 0);
    report::Layout again;
    designer::ApplySheet(sheets[static_cast<size_t>(found)], &again);
    EXPECT_EQ(again, layout);
  }
  EXPECT_EQ(sheets[1].Title(','), "Apli 01273: 70 x 37 mm, 24 etiquetas (3 x 8)");
}

TEST(LabelCatalogue, GlabelsTemplatesAreRead) {
  const std::string xml = R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Acme" part="R1" size="A4" _description="Rect">
    <Meta category="label"/>
    <Label-rectangle id="0" width="70mm" height="1.5in" round="0">
      <Markup-margin size="5"/>
      <Layout nx="3" ny="7" x0="0mm" y0="10mm" dx="70mm" dy="38.1mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Acme" part="R2" equiv="R1"/>
  <Template brand="Acme" part="C1" size="Other" width="100mm" height="100mm" description="Round">
    <Label-round id="0" radius="36pt"><Layout nx="2" ny="2" x0="5mm" y0="5mm" dx="50mm" dy="50mm"/></Label-round>
  </Template>
  <Template brand="Acme" part="CD" size="A4"><Label-cd id="0" radius="2in" hole="0.8in"><Layout nx="1" ny="2" x0="0" y0="0" dx="0" dy="300"/></Label-cd></Template>
  <Template brand="Acme" part="TWO" size="A4">
    <Label-rectangle id="0" width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0"/><Layout nx="1" ny="1" x0="50mm" y0="0"/></Label-rectangle>
  </Template>
  <Template brand="Acme" part="BAD" size="A4"><Label-rectangle id="0" width="7 furlongs" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0"/></Label-rectangle></Template>
</Glabels-templates>)";
  std::vector<designer::LabelSheet> sheets;
  std::string error;
  ASSERT_TRUE(
      designer::ParseGlabelsTemplates(xml, designer::ParsePaperSizes(""), "t.xml", &sheets, &error))
      << error;
  // R2 takes R1's label through equiv but keeps its own code.
  ASSERT_EQ(sheets.size(), 3u);  // the CD, two layouts and an unknown unit are passed over
  EXPECT_EQ(sheets[0].code, "R1");
  // 1.5 in × 25.4 = 38.1 mm.
  EXPECT_NEAR(sheets[0].label_height, 38.1, 1e-9);
  EXPECT_EQ(sheets[0].columns, 3);
  EXPECT_EQ(sheets[0].top_margin, 10);
  // dy 38.1 mm equals the label height, so there is no gap between rows.
  EXPECT_NEAR(sheets[0].row_gap, 0, 1e-9);
  EXPECT_EQ(sheets[1].code, "R2");
  EXPECT_EQ(sheets[1].label_width, 70);
  EXPECT_EQ(sheets[2].code, "C1");
  // Radius 36 pt is half an inch, 12.7 mm, so the diameter is 25.4 mm.
  EXPECT_NEAR(sheets[2].label_width, 25.4, 1e-9);
  // The size "Other" takes the paper size from the template's own width and height.
  EXPECT_EQ(sheets[2].paper_width, 100);
  // The column gap is the step dx (50 mm) minus the label width (25.4 mm).
  EXPECT_NEAR(sheets[2].column_gap, 50 - 25.4, 1e-9);

  // A document that is not a templates list is refused.
  EXPECT_FALSE(designer::ParseGlabelsTemplates("<html/>", {}, "x.xml", &sheets, &error));
  // Truncated XML is refused, and the error names the file.
  EXPECT_FALSE(designer::ParseGlabelsTemplates("<Glabels-templates><Template", {}, "y.xml", &sheets,
                                               &error));
  EXPECT_NE(error.find("y.xml"), std::string::npos);
}

// SnapStep goes to the next grid line strictly beyond the value in the given direction: 10 gives
// 12 or 8, while 12, already on a line, gives 16 or 8. A value within rounding of a line counts as
// on it, so 11.9999999 gives 16.
TEST(DesignGrid, SnapSteps) {
  struct Case {
    double value;
    int direction;
    double expected;
  };
  const Case cases[] = {{10, 1, 12}, {10, -1, 8},  {12, 1, 16},        {12, -1, 8},
                        {-3, 1, 0},  {-3, -1, -4}, {11.9999999, 1, 16}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(designer::SnapStep(c.value, 4, c.direction), c.expected)
        << c.value << " " << c.direction;
  }
  // Snap goes to the nearest line instead: 13.9 gives 12 and 14.1 gives 16.
  EXPECT_DOUBLE_EQ(designer::Snap(13.9, 4), 12);
  EXPECT_DOUBLE_EQ(designer::Snap(14.1, 4), 16);
}

}  // namespace
}  // namespace rotu::ui::testing
