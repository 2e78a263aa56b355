/*
 * Builds and runs a modal report designer: a dialog that places a palette of control kinds, a
 * field list for the report's table, a design canvas, a property panel and a status line around a
 * DesignDocument that holds the layout and its undo stack. Menu and toolbar actions, palette
 * clicks, canvas drops and field activations all end in calls on the document. The document's
 * Changed and SelectionChanged signals and the undo stack's signals then refresh the title, the
 * enabled actions, the status text and the field list. File commands load, check and save the
 * layout, and ask before changes are dropped. RunDesigner builds the options from the host
 * component, calls Start and shows the window only when Start succeeds.
 */
#include "designer/designer_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "designer/barcode_dialogs.h"
#include "designer/canvas.h"
#include "designer/page_setup_dialog.h"
#include "designer/property_panel.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "report/layout_file.h"
#include "shell/design_tables.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "shell/user_messages.h"
#include "ui/help_window.h"
#include "ui/widgets.h"

namespace rotu::designer {

using report::BandType;
using report::Control;
using report::ControlClass;
using ui::Q;
using ui::Utf8;

namespace {

// Title prefix; UpdateTitle adds the file name and the modified marker after it.
constexpr std::string_view kWindowTitle = "Diseñador de reportes";

// A palette button: a click inserts its control into the current band, a drag drops it where
// it is let go.
class PaletteButton : public QToolButton {
 public:
  // The kind is held by reference, so it must outlive the button; every button is built from the
  // static list returned by PaletteKinds, which lives until the program ends.
  PaletteButton(const PaletteKind& kind, QWidget* parent) : QToolButton(parent), kind_(kind) {}

 protected:
  // The press position is kept so that mouseMoveEvent can measure how far the pointer has
  // travelled before it starts a drag.
  void mousePressEvent(QMouseEvent* event) override {
    press_ = event->position();
    QToolButton::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // A drag starts only while the left button is held and the pointer has moved at least the
    // platform's start-drag distance (Manhattan length) from the press point. Smaller moves stay
    // ordinary button behaviour, so a click still inserts.
    if ((event->buttons() & Qt::LeftButton) &&
        (event->position() - press_).manhattanLength() >= QApplication::startDragDistance()) {
      // The button stops being down, so the release that ends the drag is not taken as a click and
      // the control is not inserted a second time.
      setDown(false);
      auto* drag = new QDrag(this);
      auto* mime = new QMimeData;
      // The payload is the kind's id under the palette MIME type; the canvas Dropped handler
      // matches it against PaletteKinds ids.
      mime->setData(QLatin1String(kPaletteMimeType), QByteArray(kind_.id));
      drag->setMimeData(mime);
      drag->setPixmap(icon().pixmap(QSize(32, 32)));
      // exec blocks until the drop ends; the event is then consumed instead of being passed to
      // QToolButton.
      drag->exec(Qt::CopyAction);
      return;
    }
    QToolButton::mouseMoveEvent(event);
  }

 private:
  // Points into the static PaletteKinds list (see the constructor).
  const PaletteKind& kind_;
  QPointF press_;
};

// The field list: its fields drag onto a band as data fields.
class FieldList : public QListWidget {
 public:
  // Drag-only: the list is a drag source and accepts no drops.
  explicit FieldList(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
  }

 protected:
  // Only the field MIME type is offered, so drop targets see nothing but the field name.
  QStringList mimeTypes() const override { return {QLatin1String(kFieldMimeType)}; }
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    // With no items there is no payload, and no drag starts.
    if (items.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    // Only the first dragged item is carried, as its UTF-8 text, so one drop inserts one field.
    mime->setData(QLatin1String(kFieldMimeType), items.front()->text().toUtf8());
    return mime;
  }
};

// Returns just the last path component, for example the name shown in the title and in messages.
std::string FileName(const std::string& path) {
  return QFileInfo(Q(path)).fileName().toStdString();
}

}  // namespace

// The static list is built once on first call; the palette buttons, the Insert menu and the drop
// handler keep references or pointers into it, which stay valid because it never changes.
const std::vector<PaletteKind>& PaletteKinds() {
  using report::ShapeType;
  // Each entry reads as id, caption, hint, picture, control class, and for some entries a shape, a
  // number and a display name. Only the two barcode entries give a number (20 and 19) and a
  // display name.
  static const std::vector<PaletteKind> kinds = {
      {"insertar_texto", "Texto", "Insertar un texto fijo", "texto", ControlClass::kLabel},
      {"insertar_campo", "Campo", "Insertar un campo de la tabla", "campo", ControlClass::kDBText},
      {"insertar_expresion", "Expresión", "Insertar una expresión sobre la tabla", "expresion",
       ControlClass::kExpr},
      {"insertar_sistema", "Dato del sistema",
       "Insertar la fecha, la hora, el número de página u otro dato del sistema", "sistema",
       ControlClass::kSysData},
      {"insertar_linea", "Línea", "Insertar una línea", "linea", ControlClass::kShape,
       ShapeType::qrsHorLine},
      {"insertar_rectangulo", "Rectángulo", "Insertar un rectángulo", "rectangulo",
       ControlClass::kShape, ShapeType::qrsRectangle},
      {"insertar_elipse", "Elipse", "Insertar una elipse", "elipse", ControlClass::kShape,
       ShapeType::qrsCircle},
      {"insertar_imagen", "Imagen", "Insertar una imagen de un fichero", "imagen",
       ControlClass::kImage},
      {"insertar_imagen_campo", "Imagen de un campo",
       "Insertar la imagen cuyo fichero nombra un campo", "imagen_campo", ControlClass::kDBImage},
      {"insertar_barras", "Código de barras", "Insertar un código de barras fijo", "Barcode",
       ControlClass::kBarcode, ShapeType::qrsRectangle, 20, "Barcode"},
      {"insertar_barras_campo", "Código de barras de un campo",
       "Insertar el código de barras de un campo de la tabla", "DBBarcode",
       ControlClass::kDBBarcode, ShapeType::qrsRectangle, 19, "Barcode"},
  };
  // A reference to the static, so callers never copy the list.
  return kinds;
}

// Looks up a palette kind by its number with a linear scan over PaletteKinds.
const PaletteKind* KindByNumber(int number) {
  // Zero is refused before the scan, so no entry is ever found by number 0.
  if (number == 0) return nullptr;
  for (const PaletteKind& kind : PaletteKinds()) {
    // The first entry with an equal number wins; the pointer stays valid because it points into
    // the static list.
    if (kind.number == number) return &kind;
  }
  // An unknown number gives null, which callers must check.
  return nullptr;
}

// The order below matters: the undo limit is set on an empty stack, BuildWidgets must run before
// BuildMenus because the menus read the canvas, the layout's menu bar and the toolbar, and the
// signals are connected only once the actions they update exist.
ReportDesignerWindow::ReportDesignerWindow(engine::Engine& engine, DesignerOptions options,
                                           QWidget* parent)
    : QDialog(parent), engine_(engine), options_(std::move(options)) {
  setObjectName(QStringLiteral("TReportDesigner"));
  ui::InstallHelp(this, ui::Q(options_.help_file));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // A QUndoStack limit of 0 means no limit; when undo is turned off in the editor options, the
  // stack keeps only the last command.
  doc_.undo_stack()->setUndoLimit(options_.editor.UndoEnabled ? 0 : 1);
  BuildWidgets();
  BuildMenus();
  // The clean state of the undo stack is what the title's modified marker follows.
  connect(doc_.undo_stack(), &QUndoStack::cleanChanged, this, [this] { UpdateTitle(); });
  // A command is on the stack only once it has run: the undo and redo commands follow the stack.
  connect(doc_.undo_stack(), &QUndoStack::indexChanged, this, [this] { UpdateActions(); });
  // Any document change can alter selection size, band presence or the table, so actions and
  // status are refreshed on each one.
  connect(&doc_, &DesignDocument::Changed, this, [this] {
    UpdateActions();
    UpdateStatus();
    // The field list is reloaded only when the layout's table differs from the one the list was
    // filled for (fields_of_), not on every edit.
    if (doc_.layout().data_set != fields_of_) FillFields();
  });
  connect(&doc_, &DesignDocument::SelectionChanged, this, [this] {
    UpdateActions();
    UpdateStatus();
  });
  // Initial size only; the window can be maximised (see the window flags above).
  resize(1180, 800);
}

ReportDesignerWindow::~ReportDesignerWindow() {
  // The document goes before the window's widgets: nothing it says reaches them any more.
  doc_.undo_stack()->disconnect(this);
  doc_.disconnect();
}

// Lays out, top to bottom: the menu bar (as the layout's menu bar), the toolbar, a horizontal
// splitter, and the status label. The splitter holds the palette, the canvas and a vertical
// splitter with the field list above the property panel.
void ReportDesignerWindow::BuildWidgets() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* menus = new QMenuBar(this);
  menus->setObjectName(QStringLiteral("menu"));
  column->setMenuBar(menus);
  auto* tools = new QToolBar(this);
  tools->setObjectName(QStringLiteral("herramientas"));
  tools->setIconSize(QSize(22, 22));
  column->addWidget(tools);

  // Children are added to this splitter below in the order palette, canvas, side panel; the
  // stretch factors and sizes further down use those indices.
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName(QStringLiteral("division"));
  auto* palette = new QToolBar(split);
  palette->setObjectName(QStringLiteral("paleta"));
  palette->setOrientation(Qt::Vertical);
  palette->setIconSize(QSize(28, 28));
  palette->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const PaletteKind& kind : PaletteKinds()) {
    // One button per palette kind; the object name is the kind's id, which gives each button a
    // stable name for lookups.
    auto* button = new PaletteButton(kind, palette);
    button->setObjectName(QLatin1String(kind.id));
    button->setIcon(ui::Picture(kind.picture));
    button->setAutoRaise(true);
    // The tool tip prefers the display name when one is given (only the barcode kinds have one),
    // then adds the hint.
    button->setToolTip(Q(kind.display_name != nullptr ? kind.display_name : kind.caption) +
                       QStringLiteral(": ") + Q(kind.hint));
    button->setAccessibleName(Q(kind.caption));
    button->setAccessibleDescription(Q(kind.hint));
    // The lambda captures the kind by reference; this holds because the kind lives in the static
    // PaletteKinds list.
    connect(button, &QToolButton::clicked, this, [this, &kind] { InsertKind(kind); });
    palette->addWidget(button);
  }
  canvas_ = new DesignCanvas(doc_, split);
  // A drop carries the band and design position under the pointer. A field MIME type inserts a
  // data field; any other value is matched against the palette ids, and a value that matches none
  // is ignored.
  connect(canvas_, &DesignCanvas::Dropped, this,
          [this](BandType band, QPointF design, const QString& mime, const QString& value) {
            if (mime == QLatin1String(kFieldMimeType)) {
              InsertField(Utf8(value), band, design);
              return;
            }
            for (const PaletteKind& kind : PaletteKinds()) {
              if (value == QLatin1String(kind.id)) InsertKindAt(kind, band, design);
            }
          });
  connect(canvas_, &DesignCanvas::EditRequested, this,
          [this](ControlRef ref) { EditControl(ref); });
  // Without design tables the canvas gets an empty picture folder.
  canvas_->SetPictureFolder(options_.tables != nullptr ? options_.tables->PictureFolder() : "");

  auto* side = new QSplitter(Qt::Vertical, split);
  auto* field_box = new QWidget(side);
  auto* field_column = new QVBoxLayout(field_box);
  field_column->setContentsMargins(4, 4, 4, 4);
  auto* field_caption = new QLabel(QStringLiteral("Ca&mpos de la tabla"), field_box);
  fields_ = new FieldList(field_box);
  fields_->setObjectName(QStringLiteral("lista_campos"));
  fields_->setAccessibleName(QStringLiteral("Campos de la tabla"));
  fields_->setAccessibleDescription(
      QStringLiteral("Arrastre un campo a una banda, o pulse Intro para ponerlo en la banda "
                     "actual."));
  field_caption->setBuddy(fields_);
  field_column->addWidget(field_caption);
  field_column->addWidget(fields_);
  connect(fields_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // A field chosen with Enter or a double click goes to the current band at (-1, -1), which
    // InsertField takes as "choose a position beside the existing controls".
    InsertField(Utf8(item->text()), doc_.current_band(), QPointF(-1, -1));
  });
  // The field list can be hidden by an editor option; the F6 pane cycle skips it when it is
  // hidden.
  field_box->setVisible(options_.editor.ShowDatafieldListbox);
  properties_ = new PropertyPanel(doc_, options_.tables, side);
  properties_->SetFieldsSorted(options_.editor.DatafieldsSorted);
  side->addWidget(field_box);
  side->addWidget(properties_);
  // The properties pane gets three times the extra height of the field list.
  side->setStretchFactor(0, 1);
  side->setStretchFactor(1, 3);
  split->addWidget(palette);
  split->addWidget(canvas_);
  split->addWidget(side);
  // Only the canvas (index 1) grows with the window; the palette and side panel keep their widths.
  split->setStretchFactor(1, 1);
  // Initial widths in pixels for palette, canvas and side panel.
  split->setSizes({44, 800, 320});
  column->addWidget(split, 1);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("estado"));
  status_->setContentsMargins(8, 3, 8, 3);
  column->addWidget(status_);
}

// Creates an action owned by the window, puts it in the menu and also adds it to the window
// itself. With the WindowShortcut context its shortcut then works anywhere in the designer, not
// only while the menu is open. The picture and keys are optional (null and empty are skipped).
QAction* ReportDesignerWindow::Action(QMenu* menu, const char* name, const QString& text,
                                      const char* picture, const QKeySequence& keys,
                                      std::function<void()> run) {
  auto* action = new QAction(text, this);
  action->setObjectName(QLatin1String(name));
  if (picture != nullptr) action->setIcon(ui::Picture(picture));
  if (!keys.isEmpty()) action->setShortcut(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  // The callback is moved into the slot; triggered's checked argument is dropped, so checkable
  // actions that need it reconnect their own slot (see the band menu).
  connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
  menu->addAction(action);
  addAction(action);
  return action;
}

void ReportDesignerWindow::BuildMenus() {
  // The static_cast holds only because BuildWidgets installed a QMenuBar as the layout's menu bar.
  auto* menus = static_cast<QMenuBar*>(layout()->menuBar());
  // Found by the object name set in BuildWidgets; renaming the toolbar there would make this null.
  auto* tools = findChild<QToolBar*>(QStringLiteral("herramientas"));

  QMenu* file = menus->addMenu(QStringLiteral("&Archivo"));
  QAction* create = Action(file, "nuevo", QStringLiteral("&Nuevo"), "nuevo", QKeySequence::New,
                           [this] { NewCommand(); });
  QAction* open = Action(file, "abrir", QStringLiteral("&Abrir…"), "carpeta", QKeySequence::Open,
                         [this] { OpenCommand(); });
  QAction* save = Action(file, "guardar", QStringLiteral("&Guardar"), "guardar", QKeySequence::Save,
                         [this] { Save(); });
  Action(file, "guardar_como", QStringLiteral("Guardar &como…"), nullptr,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveAs(); });
  file->addSeparator();
  QAction* page = Action(file, "pagina", QStringLiteral("&Página y etiquetas…"), "pagina",
                         QKeySequence(Qt::CTRL | Qt::Key_U), [this] { PageSetup(); });
  preview_ = Action(file, "previo", QStringLiteral("&Previsualizar"), "previo",
                    QKeySequence(Qt::Key_F9), [this] { Preview(); });
  // Preview stays disabled when the options carry no preview callback.
  preview_->setEnabled(static_cast<bool>(options_.preview));
  file->addSeparator();
  Action(file, "cerrar", QStringLiteral("&Cerrar"), "salir", QKeySequence(Qt::CTRL | Qt::Key_W),
         [this] { close(); });

  QMenu* edit = menus->addMenu(QStringLiteral("&Edición"));
  undo_ = Action(edit, "deshacer", QStringLiteral("&Deshacer"), "deshacer", QKeySequence::Undo,
                 [this] { doc_.undo_stack()->undo(); });
  redo_ = Action(edit, "rehacer", QStringLiteral("&Rehacer"), "rehacer",
                 QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { doc_.undo_stack()->redo(); });
  // A second redo shortcut, Ctrl+Shift+Z, with no menu entry; being added to the window is enough
  // for the shortcut to work.
  auto* redo_too = new QAction(this);
  redo_too->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  connect(redo_too, &QAction::triggered, this, [this] { doc_.undo_stack()->redo(); });
  addAction(redo_too);
  edit->addSeparator();
  QAction* cut = Action(edit, "cortar", QStringLiteral("Cor&tar"), "cortar", QKeySequence::Cut,
                        [this] { Cut(); });
  QAction* copy = Action(edit, "copiar", QStringLiteral("&Copiar"), "copiar", QKeySequence::Copy,
                         [this] { Copy(); });
  paste_ = Action(edit, "pegar", QStringLiteral("&Pegar"), "pegar", QKeySequence::Paste,
                  [this] { Paste(); });
  QAction* erase = Action(edit, "borrar", QStringLiteral("&Borrar"), "borrar", QKeySequence(),
                          [this] { doc_.DeleteSelection(); });
  edit->addSeparator();
  Action(edit, "seleccionar_todo", QStringLiteral("Seleccionar &todo"), nullptr,
         QKeySequence::SelectAll, [this] { doc_.SelectAll(); });
  edit->addSeparator();
  // The chosen control's properties by the keyboard (Enter on the page does the same).
  QAction* properties = Action(edit, "propiedades", QStringLiteral("&Propiedades..."), nullptr,
                               QKeySequence(Qt::ALT | Qt::Key_Return), [this] {
                                 if (!doc_.selection().empty())
                                   EditControl(doc_.selection().front());
                               });
  // selection_actions_ are enabled with one or more chosen controls, multiple_actions_ with two or
  // more (see UpdateActions); the arrange actions are appended to the first list further down.
  selection_actions_ = {cut, copy, erase, properties};

  QMenu* insert = menus->addMenu(QStringLiteral("&Insertar"));
  for (const PaletteKind& kind : PaletteKinds()) {
    // Menu action names get a "menu_" prefix so they differ from the palette buttons' object
    // names, which use the bare ids.
    Action(insert, (std::string("menu_") + kind.id).c_str(), Q(kind.caption), kind.picture,
           QKeySequence(), [this, &kind] { InsertKind(kind); });
  }

  QMenu* format = menus->addMenu(QStringLiteral("&Formato"));
  struct AlignItem {
    const char* name;
    const char* text;
    const char* picture;
    AlignEdge edge;
  };
  for (const AlignItem& a :
       {AlignItem{"alinear_izquierda", "Alinear a la &izquierda", "alinear_izquierda",
                  AlignEdge::kLeft},
        AlignItem{"alinear_derecha", "Alinear a la &derecha", "alinear_derecha", AlignEdge::kRight},
        AlignItem{"alinear_arriba", "Alinear &arriba", "alinear_arriba", AlignEdge::kTop},
        AlignItem{"alinear_abajo", "Alinear a&bajo", "alinear_abajo", AlignEdge::kBottom},
        AlignItem{"centrar_horizontal", "Centrar &horizontalmente", "centrar_horizontal",
                  AlignEdge::kCenterHorizontally},
        AlignItem{"centrar_vertical", "Centrar &verticalmente", "centrar_vertical",
                  AlignEdge::kCenterVertically}}) {
    // The edge is copied out of the temporary initializer list so the lambda does not refer to it
    // after the loop.
    const AlignEdge edge = a.edge;
    multiple_actions_.push_back(Action(format, a.name, Q(a.text), a.picture, QKeySequence(),
                                       [this, edge] { doc_.Align(edge); }));
  }
  format->addSeparator();
  multiple_actions_.push_back(Action(format, "mismo_ancho", QStringLiteral("Mismo &ancho"),
                                     "mismo_ancho", QKeySequence(),
                                     [this] { doc_.MatchSize(SizeMatch::kWidth); }));
  multiple_actions_.push_back(Action(format, "mismo_alto", QStringLiteral("Mismo a&lto"),
                                     "mismo_alto", QKeySequence(),
                                     [this] { doc_.MatchSize(SizeMatch::kHeight); }));
  multiple_actions_.push_back(Action(format, "mismo_tamano", QStringLiteral("Mismo &tamaño"),
                                     nullptr, QKeySequence(),
                                     [this] { doc_.MatchSize(SizeMatch::kBoth); }));
  format->addSeparator();
  selection_actions_.push_back(Action(format, "al_frente", QStringLiteral("Traer al &frente"),
                                      "al_frente", QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
                                      [this] { doc_.BringToFront(); }));
  selection_actions_.push_back(Action(format, "al_fondo", QStringLiteral("Enviar al f&ondo"),
                                      "al_fondo", QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
                                      [this] { doc_.SendToBack(); }));

  QMenu* bands = menus->addMenu(QStringLiteral("&Bandas"));
  // Indexed by the BandType value itself, so the enum's values must run from 0 in this order for
  // each band to get its name.
  static constexpr const char* kBandNames[] = {"banda_encabezado", "banda_titulo",
                                               "banda_columnas",   "banda_detalle",
                                               "banda_resumen",    "banda_pie"};
  // band_actions_ is filled in BandOrder() order; UpdateActions relies on the same index for both.
  for (BandType type : BandOrder()) {
    QAction* action = Action(bands, kBandNames[static_cast<int>(type)], Q(BandCaption(type)),
                             nullptr, QKeySequence(), [] {});
    action->setCheckable(true);
    // The no-op slot that Action connected with this window as context is removed and replaced by
    // one that reads the checked state: checking adds the band, unchecking removes it.
    disconnect(action, &QAction::triggered, this, nullptr);
    connect(action, &QAction::triggered, this,
            [this, type](bool on) { on ? doc_.AddBand(type) : doc_.RemoveBand(type); });
    band_actions_.push_back(action);
  }

  QMenu* view = menus->addMenu(QStringLiteral("&Ver"));
  // F6 goes from the page to the field list and the properties and back (Tab on the page goes
  // from control to control).
  Action(view, "siguiente_panel", QStringLiteral("&Siguiente panel"), nullptr,
         QKeySequence(Qt::Key_F6), [this] {
           // The cycle order is canvas, field list, properties.
           QWidget* panes[] = {canvas_, fields_, properties_};
           QWidget* focus = QApplication::focusWidget();
           // at stays -1 when focus is in none of the panes, so the first step lands on the canvas
           // ((-1 + 1) % 3 = 0).
           int at = -1;
           for (int i = 0; i < 3; ++i) {
             if (focus != nullptr && (focus == panes[i] || panes[i]->isAncestorOf(focus))) at = i;
           }
           // Up to three steps past the current pane, skipping hidden ones. Example: focus in the
           // field list (at = 1) with the properties hidden goes to index 2, which is skipped,
           // then to index 0, the canvas. If no pane is visible nothing gets focus.
           for (int step = 1; step <= 3; ++step) {
             QWidget* next = panes[(at + step) % 3];
             if (!next->isVisible()) continue;
             // The property panel takes focus through FocusFirst rather than setFocus on the panel
             // itself.
             if (next == properties_) {
               properties_->FocusFirst();
             } else {
               next->setFocus(Qt::ShortcutFocusReason);
             }
             return;
           }
         });
  view->addSeparator();
  QAction* zoom_in = Action(view, "acercar", QStringLiteral("&Acercar"), "acercar",
                            QKeySequence::ZoomIn, [this] { canvas_->ZoomIn(); });
  QAction* zoom_out = Action(view, "alejar", QStringLiteral("A&lejar"), "alejar",
                             QKeySequence::ZoomOut, [this] { canvas_->ZoomOut(); });
  QAction* actual = Action(view, "tamano_real", QStringLiteral("&Tamaño real"), "tamano_real",
                           QKeySequence(Qt::CTRL | Qt::Key_0), [this] { canvas_->SetZoom(1); });
  view->addSeparator();
  // The empty callback is unused; the checkable action's toggled signal drives the canvas directly
  // below.
  grid_ = Action(view, "ver_rejilla", QStringLiteral("Mostrar la &rejilla"), "rejilla",
                 QKeySequence(), [] {});
  grid_->setCheckable(true);
  // Check states start from the canvas's current settings, so the menu and canvas agree from the
  // start.
  grid_->setChecked(canvas_->grid_visible());
  connect(grid_, &QAction::toggled, canvas_, &DesignCanvas::SetGridVisible);
  QAction* outlines = Action(view, "ver_contornos", QStringLiteral("Mostrar los &contornos"),
                             nullptr, QKeySequence(), [] {});
  outlines->setCheckable(true);
  outlines->setChecked(canvas_->outlines_visible());
  connect(outlines, &QAction::toggled, canvas_, &DesignCanvas::SetOutlinesVisible);
  snap_ = Action(view, "ajustar_rejilla", QStringLiteral("A&justar a la rejilla"), "ajustar",
                 QKeySequence(), [] {});
  snap_->setCheckable(true);
  snap_->setChecked(canvas_->snap());
  connect(snap_, &QAction::toggled, canvas_, &DesignCanvas::SetSnap);
  QMenu* steps = view->addMenu(QStringLiteral("&Paso de la rejilla"));
  // The steps are in millimetres and labelled in the user's locale, for example "2,5 mm" where the
  // comma is the decimal sign.
  for (double mm : {0.5, 1.0, 2.0, 2.5, 5.0}) {
    QAction* step = steps->addAction(QLocale().toString(mm) + QStringLiteral(" mm"));
    // Object names use tenths of a millimetre: 0.5 becomes rejilla_5 and 2.5 becomes rejilla_25.
    step->setObjectName(QStringLiteral("rejilla_%1").arg(mm * 10));
    step->setCheckable(true);
    // Exact comparison with the canvas's step; a step not in this list leaves all entries
    // unchecked.
    step->setChecked(mm == canvas_->grid_mm());
    connect(step, &QAction::triggered, this, [this, mm, steps] {
      canvas_->SetGridStep(mm);
      for (QAction* a : steps->actions())
        a->setChecked(a->text().startsWith(QLocale().toString(mm) + QLatin1Char(' ')));
    });
  }

  QMenu* help = menus->addMenu(QStringLiteral("Ay&uda"));
  Action(help, "ayuda", QStringLiteral("&Guía del diseñador"), "ayuda", QKeySequence(Qt::Key_F1),
         [this] { ui::ShowHelp(this); });

  // The toolbar: files, undo, clipboard, page, preview, zoom and grid.
  for (QAction* a : {create, open, save})
    tools->addAction(a);
  tools->addSeparator();
  for (QAction* a : {undo_, redo_})
    tools->addAction(a);
  tools->addSeparator();
  for (QAction* a : {cut, copy, paste_, erase})
    tools->addAction(a);
  tools->addSeparator();
  // Only the format actions with a picture get toolbar buttons, so "Mismo tamaño" stays in the
  // menu only.
  for (QAction* a : multiple_actions_) {
    if (!a->icon().isNull()) tools->addAction(a);
  }
  tools->addSeparator();
  for (QAction* a : selection_actions_) {
    // From the selection actions, only the arrange actions, whose names start with "al_", go on
    // the toolbar.
    if (a->objectName().startsWith(QLatin1String("al_"))) tools->addAction(a);
  }
  tools->addSeparator();
  tools->addAction(page);
  tools->addAction(preview_);
  tools->addSeparator();
  tools->addAction(zoom_out);
  zoom_ = new QComboBox(tools);
  zoom_->setObjectName(QStringLiteral("zoom"));
  zoom_->setAccessibleName(QStringLiteral("Zoom"));
  for (int percent : {25, 50, 75, 100, 125, 150, 200, 300, 400})
    zoom_->addItem(QStringLiteral("%1 %").arg(percent), percent / 100.0);
  // Index 3 is the 100 % entry.
  zoom_->setCurrentIndex(3);
  connect(zoom_, &QComboBox::activated, this,
          [this](int index) { canvas_->SetZoom(zoom_->itemData(index).toDouble()); });
  connect(canvas_, &DesignCanvas::ZoomChanged, this, [this] {
    // Exact match on the factor; a zoom not in the list (for example one reached with Zoom in)
    // leaves the combo on its previous entry.
    const int index = zoom_->findData(canvas_->zoom());
    if (index >= 0) zoom_->setCurrentIndex(index);
    UpdateStatus();
  });
  tools->addWidget(zoom_);
  tools->addAction(zoom_in);
  tools->addAction(actual);
  tools->addSeparator();
  tools->addAction(grid_);
  tools->addAction(snap_);
  // Every toolbar button says what it does (its tool tip and accessible description).
  for (QAction* a : tools->actions()) {
    if (QWidget* button = tools->widgetForAction(a)) {
      button->setObjectName(QStringLiteral("boton_") + a->objectName());
      // Derived from the action text: "&Abrir…" passes through ui::WithoutAccelerator and loses
      // the ellipsis character, and the result gets the shortcut in the platform's own notation in
      // parentheses, such as "Abrir (Ctrl+O)" on many desktops.
      const QString text = ui::WithoutAccelerator(a->text()).remove(QChar(0x2026));
      button->setAccessibleName(text);
      button->setAccessibleDescription(text);
      a->setToolTip(a->shortcut().isEmpty()
                        ? text
                        : text + QStringLiteral(" (") +
                              a->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
  }
  // Sets the first enabled and checked states; until a document signal fires, nothing else would.
  UpdateActions();
}

// --- State shown ------------------------------------------------------------------------------

void ReportDesignerWindow::UpdateTitle() {
  // The "[*]" placeholder is where Qt shows the modified marker, and only while windowModified is
  // set.
  setWindowTitle(Q(kWindowTitle) + QStringLiteral(" - ") + Q(FileName(path_)) +
                 QStringLiteral("[*]"));
  // Follows the document's modified flag, which the undo stack's clean state drives (see the
  // constructor).
  setWindowModified(doc_.modified());
}

void ReportDesignerWindow::UpdateActions() {
  // Selection size decides the state of the two action groups: arrange, copy and delete need one
  // control, align and size-match need two.
  const size_t chosen = doc_.selection().size();
  for (QAction* a : selection_actions_)
    a->setEnabled(chosen > 0);
  for (QAction* a : multiple_actions_)
    a->setEnabled(chosen > 1);
  undo_->setEnabled(doc_.undo_stack()->canUndo());
  redo_->setEnabled(doc_.undo_stack()->canRedo());
  // Undo and redo labels include the name of the command they would run, or just the plain verb
  // when the stack has none.
  undo_->setText(doc_.undo_stack()->canUndo()
                     ? QStringLiteral("&Deshacer: ") + doc_.undo_stack()->undoText()
                     : QStringLiteral("&Deshacer"));
  redo_->setText(doc_.undo_stack()->canRedo()
                     ? QStringLiteral("&Rehacer: ") + doc_.undo_stack()->redoText()
                     : QStringLiteral("&Rehacer"));
  const bool labels = doc_.layout().labels.enabled;
  for (size_t i = 0; i < band_actions_.size(); ++i) {
    const BandType type = BandOrder()[i];
    // A band's menu entry is checked exactly when the layout has that band.
    band_actions_[i]->setChecked(doc_.band(type) != nullptr);
    // A label sheet prints its detail band only: it is the label.
    band_actions_[i]->setEnabled(!labels || type == BandType::rbDetail);
  }
}

// Shows the single chosen control's name, band, position and size in millimetres, a count for
// several, or the current band when none is chosen, followed by the zoom.
void ReportDesignerWindow::UpdateStatus() {
  const QLocale locale;
  QString text;
  const auto& selection = doc_.selection();
  // Design units are turned into millimetres with one decimal in the user's locale.
  const auto mm = [&](double px) { return locale.toString(report::DesignToMm(px), 'f', 1); };
  if (selection.size() == 1) {
    const Control& c = doc_.control(selection.front());
    // Example of the result: "Total en Detalle: 12,5, 4,0 mm; 30,0 x 5,0 mm".
    text = QStringLiteral("%1 en %2: %3, %4 mm; %5 x %6 mm")
               .arg(Q(c.name), Q(BandCaption(selection.front().band)), mm(c.left), mm(c.top),
                    mm(c.width), mm(c.height));
  } else if (selection.size() > 1) {
    text = QStringLiteral("%1 controles elegidos").arg(selection.size());
  } else {
    text = QStringLiteral("Banda actual: ") + Q(BandCaption(doc_.current_band()));
  }
  // The zoom factor becomes a rounded percentage: 1.25 is shown as "Zoom 125 %".
  text += QStringLiteral("    Zoom %1 %").arg(std::lround(canvas_->zoom() * 100));
  status_->setText(text);
}

// Records the table the list is filled for before anything can fail, so the Changed handler does
// not refill it again for the same table.
void ReportDesignerWindow::FillFields() {
  fields_of_ = doc_.layout().data_set;
  // The list is cleared first, so it ends empty when there are no design tables, no table, or the
  // fields cannot be read; the error text is not shown.
  fields_->clear();
  std::vector<report::FieldInfo> fields;
  std::string error;
  if (options_.tables != nullptr && !fields_of_.empty() &&
      options_.tables->Fields(fields_of_, &fields, &error)) {
    // Sorted by name only when the editor option asks; otherwise the order is the one the design
    // tables give.
    if (options_.editor.DatafieldsSorted) {
      std::sort(
          fields.begin(), fields.end(),
          [](const report::FieldInfo& a, const report::FieldInfo& b) { return a.name < b.name; });
    }
    for (const report::FieldInfo& f : fields) {
      auto* item = new QListWidgetItem(Q(f.name), fields_);
      // The tool tip shows the type letter and length, plus decimals when there are any: a numeric
      // field of 10 with 2 decimals reads "N 10,2".
      item->setToolTip(QStringLiteral("%1 %2").arg(QLatin1Char(f.type)).arg(f.length) +
                       (f.decimals > 0 ? QStringLiteral(",%1").arg(f.decimals) : QString()));
    }
  }
}

// --- Files ------------------------------------------------------------------------------------

report::Layout ReportDesignerWindow::NewLayout() const {
  // A new layout takes its title from the file name without its extension (for example "Nuevo" for
  // Nuevo.QRP), the default table from the options, and one detail band 30 mm high.
  report::Layout layout;
  layout.title = QFileInfo(Q(path_)).completeBaseName().toStdString();
  layout.data_set = options_.default_table;
  report::Band detail;
  detail.type = BandType::rbDetail;
  detail.height = report::MmToDesign(30);
  layout.bands.push_back(detail);
  return layout;
}

// Sets up the document before the window is shown; returns false only when an existing file cannot
// be loaded, and then the window must not be shown.
bool ReportDesignerWindow::Start(const std::string& path, bool new_command) {
  path_ = path;
  // For a New command the path is used only for the first title; NewCommand, run once the window
  // shows, replaces it with Nuevo plus the extension in the save folder.
  if (new_command) {
    // The New command runs as soon as the window shows.
    run_new_ = true;
    untitled_ = true;
    doc_.Reset(NewLayout());
  } else if (!platform::FileExists(platform::ResolveExistingPath(path))) {
    untitled_ = false;
    doc_.Reset(NewLayout());
  } else if (!OpenFile(path)) {
    return false;
  }
  UpdateTitle();
  FillFields();
  return true;
}

// Hands the pending New command to the event loop, then puts focus on the page.
void ReportDesignerWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (run_new_) {
    // Cleared first so that later show events do not run the command again.
    run_new_ = false;
    // A zero-delay timer runs it after the show has finished, so any question it asks appears over
    // a visible window.
    QTimer::singleShot(0, this, [this] { NewCommand(); });
  }
  canvas_->setFocus(Qt::OtherFocusReason);
}

void ReportDesignerWindow::NewCommand() {
  // If the user cancels the save question, nothing is replaced.
  if (!MaybeSave()) return;
  path_ = platform::JoinPath(options_.save_folder, "Nuevo" + options_.extension);
  untitled_ = true;
  doc_.Reset(NewLayout());
  UpdateTitle();
  FillFields();
}

// Loads a layout file; on failure the user is told and the current document, path and title stay
// as they were.
bool ReportDesignerWindow::OpenFile(const std::string& path) {
  report::Layout layout;
  std::string error;
  if (!report::LoadLayoutFile(platform::ResolveExistingPath(path), &layout, &error)) {
    shell::InformError(
        engine_, shell::TwoLines("No se puede abrir el reporte " + FileName(path) + ":", error));
    return false;
  }
  // Path and document change only after a successful load.
  path_ = path;
  untitled_ = false;
  doc_.Reset(std::move(layout));
  UpdateTitle();
  FillFields();
  return true;
}

// Returns the chosen path, or an empty string when the dialog is cancelled or nothing is chosen.
QString ReportDesignerWindow::AskFile(bool save) {
  // "Reports|*.QRP" as the file dialog takes it.
  const QString filter = Q(options_.filter);
  // Turns "Name|pattern" into the Qt form "Name (pattern)", for example "Reportes|*.QRP" into
  // "Reportes (*.QRP)"; a filter without a bar is used as it is.
  const qsizetype bar = filter.indexOf(QLatin1Char('|'));
  const QString name_filter =
      bar < 0 ? filter
              : filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + QLatin1Char(')');
  QFileDialog dialog(
      this, save ? QStringLiteral("Guardar el reporte") : QStringLiteral("Abrir un reporte"),
      Q(save ? options_.save_folder : options_.open_folder), name_filter);
  dialog.setObjectName(save ? QStringLiteral("dialogo_guardar") : QStringLiteral("dialogo_abrir"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QString suffix = Q(options_.extension);
  // The default suffix is given without its leading dot: ".QRP" becomes "QRP".
  if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  // When saving, the dialog proposes the current file name.
  if (save) dialog.selectFile(QFileInfo(Q(path_)).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  QString chosen = dialog.selectedFiles().front();
  // The extension is compared without regard to case, so "informe.qrp" is kept and "informe"
  // becomes "informe.QRP".
  if (save && !chosen.endsWith(Q(options_.extension), Qt::CaseInsensitive)) {
    chosen += Q(options_.extension);
  }
  return chosen;
}

void ReportDesignerWindow::OpenCommand() {
  // The open dialog appears only after the current changes are saved or dropped; a failed open
  // leaves the current document in place.
  if (!MaybeSave()) return;
  const QString chosen = AskFile(false);
  if (!chosen.isEmpty()) OpenFile(Utf8(chosen));
}

// Returns false with a reason when the layout would not read back as written or when an expression
// control is empty or fails to compile.
bool ReportDesignerWindow::CheckLayout(std::string* error) {
  if (!ReadsBack(doc_.layout(), error)) return false;
  // Expressions are compiled against the report's table: a layout with one that does not
  // compile is not saved.
  for (const ControlRef ref : doc_.AllControls()) {
    const Control& c = doc_.control(ref);
    if (c.cls != ControlClass::kExpr) continue;
    std::string why;
    // An expression of spaces only counts as empty, as does an empty string.
    const bool blank = c.expression.find_first_not_of(' ') == std::string::npos;
    if (blank) {
      *error = "la expresión de " + c.name + " está vacía";
      return false;
    }
    // Compiling is checked only when there are design tables and a table; only a kInvalid result
    // rejects the layout, so any other result lets it be saved.
    if (options_.tables != nullptr && !doc_.layout().data_set.empty() &&
        options_.tables->CheckExpression(doc_.layout().data_set, c.expression, &why) ==
            report::DesignTables::Check::kInvalid) {
      *error = "la expresión de " + c.name + " (" + c.expression + ") no es válida: " + why;
      return false;
    }
  }
  return true;
}

// Checks the layout before writing, so an invalid layout never reaches the file. Path, untitled
// flag and saved state change only after the write succeeds.
bool ReportDesignerWindow::SaveTo(const std::string& path) {
  std::string error;
  if (!CheckLayout(&error)) {
    shell::InformError(engine_, shell::TwoLines("No se ha guardado el reporte:", error));
    return false;
  }
  if (!report::SaveLayoutFile(path, doc_.layout(), &error)) {
    shell::InformError(engine_, shell::TwoLines("No se ha podido guardar el reporte:", error));
    return false;
  }
  path_ = path;
  untitled_ = false;
  // Marks the current undo state clean, which clears the modified marker through UpdateTitle and
  // the cleanChanged signal.
  doc_.MarkSaved();
  UpdateTitle();
  return true;
}

bool ReportDesignerWindow::Save() {
  // An untitled layout has no chosen file yet, so saving it asks for one.
  if (untitled_) return SaveAs();
  return SaveTo(path_);
}

bool ReportDesignerWindow::SaveAs() {
  const QString chosen = AskFile(true);
  // A cancelled dialog counts as not saved, so callers such as MaybeSave stop.
  if (chosen.isEmpty()) return false;
  return SaveTo(Utf8(chosen));
}

// True means the caller may go on: there were no changes, the user chose Yes and the save
// succeeded, or the user chose No. Cancel, or a save that fails or is cancelled, gives false.
bool ReportDesignerWindow::MaybeSave() {
  if (!doc_.modified()) return true;
  switch (shell::AskYesNoCancel(
      engine_, "¿Desea guardar los cambios del reporte " + FileName(path_) + "?")) {
    case engine::MessageService::Answer::kYes:
      return Save();
    case engine::MessageService::Answer::kNo:
      return true;
    case engine::MessageService::Answer::kCancel:
      break;
  }
  return false;
}

void ReportDesignerWindow::closeEvent(QCloseEvent* event) {
  if (!MaybeSave()) {
    event->ignore();
    return;
  }
  // The changes were saved or given up: nothing is asked again.
  doc_.MarkSaved();
  QDialog::closeEvent(event);
}

// Escape and the window's close button on a dialog both lead here; the same question is asked, and
// the dialog stays open if it is cancelled.
void ReportDesignerWindow::reject() {
  if (!MaybeSave()) return;
  doc_.MarkSaved();
  QDialog::reject();
}

// --- Commands -----------------------------------------------------------------------------------

const std::vector<LabelSheet>& ReportDesignerWindow::catalogue() {
  // The label catalogue is read from the template folders only when first needed, then kept for
  // the life of the window.
  if (catalogue_ == nullptr) {
    catalogue_ =
        std::make_unique<std::vector<LabelSheet>>(LabelCatalogue(options_.template_folders));
  }
  return *catalogue_;
}

// Runs the page setup dialog and applies its result as one undo step. Errors from the dialog
// itself and from applying the result are both shown to the user.
void ReportDesignerWindow::PageSetup() {
  PageSetupDialog dialog(
      doc_.head(), catalogue(),
      [this](const std::string& why) { shell::InformError(engine_, why); }, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const ReportHead head = dialog.Result();
  const ReportHead before = doc_.head();
  std::string error;
  // A label that changes size takes the detail band with it.
  const bool label_changed =
      head.labels.enabled &&
      (!before.labels.enabled || head.labels.label_height != before.labels.label_height);
  // One step of the undo stack, also when the label needs a detail band first.
  const bool add_detail = label_changed && doc_.band(BandType::rbDetail) == nullptr;
  if (add_detail) {
    doc_.undo_stack()->beginMacro(QStringLiteral("Página y etiquetas"));
    doc_.AddBand(BandType::rbDetail);
  }
  // The label height in millimetres becomes the detail band's height in design units: with 25 mm
  // labels and no detail band, the macro holds AddBand and then this change.
  const bool ok = label_changed ? doc_.SetHeadAndDetailHeight(
                                      head, report::MmToDesign(head.labels.label_height),
                                      QStringLiteral("Página y etiquetas"), &error)
                                : doc_.SetHead(head, QStringLiteral("Página y etiquetas"), &error);
  // The macro is closed whether or not the change succeeded, so the stack never stays in an open
  // macro.
  if (add_detail) doc_.undo_stack()->endMacro();
  if (!ok) shell::InformError(engine_, shell::TwoLines("No se puede usar esa página:", error));
}

void ReportDesignerWindow::Preview() {
  // Nothing happens without a preview callback; the layout is previewed as it stands, saved or
  // not.
  if (!options_.preview) return;
  options_.preview(doc_.layout(), path_);
}

void ReportDesignerWindow::Copy() {
  if (doc_.selection().empty()) return;
  auto* mime = new QMimeData;
  const std::string text = doc_.CopyText();
  // The selection is carried as the document's copy text under the designer's own MIME type; the
  // clipboard takes ownership of the MIME object.
  mime->setData(QLatin1String(kControlsMimeType),
                QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  QApplication::clipboard()->setMimeData(mime);
}

void ReportDesignerWindow::Cut() {
  if (doc_.selection().empty()) return;
  // Copy runs before the delete so the controls are on the clipboard before they leave the page.
  Copy();
  doc_.DeleteSelection();
}

void ReportDesignerWindow::Paste() {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  // Clipboard content without the designer's type, such as plain text, is ignored without a
  // message.
  if (mime == nullptr || !mime->hasFormat(QLatin1String(kControlsMimeType))) return;
  const QByteArray bytes = mime->data(QLatin1String(kControlsMimeType));
  std::string error;
  // The bytes are passed as-is to the document, which reports text it cannot paste.
  if (!doc_.Paste(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), &error)) {
    shell::InformError(engine_, shell::TwoLines("No se puede pegar:", error));
  }
}

void ReportDesignerWindow::InsertKind(const PaletteKind& kind) {
  const BandType band = doc_.current_band();
  // (-1, -1) asks InsertKindAt to pick the position itself.
  InsertKindAt(kind, band, QPointF(-1, -1));
}

// Fills a new control of the kind with defaults that are valid on their own, places it, and
// inserts it as one undo step. A barcode with auto-edit on gets its dialog inside that same step.
void ReportDesignerWindow::InsertKindAt(const PaletteKind& kind, BandType band, QPointF design) {
  // When the target band is missing, an empty layout first gets a detail band; in either case the
  // control goes to the current band.
  if (doc_.band(band) == nullptr) {
    if (doc_.layout().bands.empty()) doc_.AddBand(BandType::rbDetail);
    band = doc_.current_band();
  }
  Control c = report::NewControl(kind.cls);
  const std::string& table = doc_.layout().data_set;
  switch (kind.cls) {
    case ControlClass::kLabel:
      c.caption = "Texto";
      break;
    case ControlClass::kDBText:
    case ControlClass::kDBImage:
    case ControlClass::kDBBarcode:
      // Data-bound controls start on the report's table.
      c.data_set = table;
      break;
    case ControlClass::kExpr: {
      // A new expression is one that compiles: the first field of the table, or today's date.
      std::vector<report::FieldInfo> fields;
      std::string error;
      // DATE() is the fallback when there are no design tables, no table, no readable fields or no
      // fields at all.
      c.expression = "DATE()";
      if (options_.tables != nullptr && !table.empty() &&
          options_.tables->Fields(table, &fields, &error) && !fields.empty()) {
        c.expression = fields.front().name;
      }
      break;
    }
    case ControlClass::kShape:
      c.shape = kind.shape;
      if (kind.shape == report::ShapeType::qrsHorLine) {
        // A horizontal line starts 120 wide and 8 high in design units; other shapes keep
        // NewControl's size.
        c.width = 120;
        c.height = 8;
      }
      break;
    case ControlClass::kBarcode:
      c.barcode.text = "12345";
      break;
    default:
      break;
  }
  if (design.x() < 0 || design.y() < 0) {
    // Beside the controls inserted before, so that a row of inserts can be told apart.
    const int n = static_cast<int>(doc_.band(band)->controls.size()) % 8;
    const double step = canvas_->grid_step();
    design = QPointF(Snap(8 + n * 12, step), Snap(4 + n * 4, step));
  }
  c.left = design.x();
  c.top = design.y();
  // A barcode's dialog opens on it right away; inserting it and what the dialog sets are one
  // step of the undo stack. (A band that cannot take it refuses it before the step begins.)
  const QString text = QStringLiteral("Insertar ") + Q(kind.caption);
  // The barcode dialog runs only with auto-edit on, a dialog callback present, a barcode kind, and
  // room left in the band.
  const bool dialog =
      options_.editor.AutoEditAfterInsert && options_.barcode_dialog &&
      (kind.cls == ControlClass::kBarcode || kind.cls == ControlClass::kDBBarcode) &&
      doc_.band(band)->controls.size() < report::kMaxControlsPerBand;
  if (dialog) doc_.undo_stack()->beginMacro(text);
  std::string error;
  if (!doc_.Insert(band, {c}, text, &error)) {
    // The open macro is closed before the error is shown, so the undo stack is left usable.
    if (dialog) doc_.undo_stack()->endMacro();
    shell::InformError(engine_, shell::TwoLines("No se puede insertar el control:", error));
    return;
  }
  // The new control's properties, right away.
  if (dialog) {
    // The dialog edits the first selected control; closing the macro afterwards joins insert and
    // edit into one undo step, even when the dialog is cancelled.
    EditControl(doc_.selection().front());
    doc_.undo_stack()->endMacro();
  } else if (options_.editor.AutoEditAfterInsert) {
    // Without the barcode dialog, auto-edit puts the user straight into the main property of the
    // new control.
    properties_->EditMain();
  }
}

// Barcodes with a dialog are edited in that dialog on a copy, which is applied as one undo step
// only when the dialog returns true. Any other control is selected and its main property opened in
// the panel. A reference to a control that no longer exists is ignored.
void ReportDesignerWindow::EditControl(ControlRef ref) {
  if (!doc_.Exists(ref)) return;
  Control control = doc_.control(ref);
  const bool barcode =
      control.cls == ControlClass::kBarcode || control.cls == ControlClass::kDBBarcode;
  if (barcode && options_.barcode_dialog) {
    if (options_.barcode_dialog(&control, this)) {
      doc_.ChangeControls({{ref, control}}, QStringLiteral("Código de barras"));
    }
    return;
  }
  doc_.Select({ref});
  properties_->EditMain();
}

// Inserts a data field control bound to the report's table; without design tables, or when the
// field is not found, it keeps NewControl's width.
void ReportDesignerWindow::InsertField(const std::string& field, BandType band, QPointF design) {
  Control c = report::NewControl(ControlClass::kDBText);
  c.data_set = doc_.layout().data_set;
  c.data_field = field;
  std::vector<report::FieldInfo> fields;
  std::string error;
  if (options_.tables != nullptr && options_.tables->Fields(c.data_set, &fields, &error)) {
    for (const report::FieldInfo& f : fields) {
      // As wide as the field's characters in the default font, within reason.
      if (f.name == field) c.width = std::clamp(f.length * 7.0, 30.0, 400.0);
    }
  }
  if (design.x() < 0 || design.y() < 0) {
    // A missing band counts as empty, so the automatic position is then the first one, (8, 4)
    // before snapping.
    const int n =
        doc_.band(band) != nullptr ? static_cast<int>(doc_.band(band)->controls.size()) % 8 : 0;
    design = QPointF(Snap(8 + n * 12, canvas_->grid_step()), Snap(4 + n * 4, canvas_->grid_step()));
  }
  c.left = design.x();
  c.top = design.y();
  // The band falls back to the current one only after the position is set, so a dropped field
  // keeps the point where it was let go.
  if (doc_.band(band) == nullptr) band = doc_.current_band();
  if (!doc_.Insert(band, {c}, QStringLiteral("Insertar campo ") + Q(field), &error)) {
    shell::InformError(engine_, shell::TwoLines("No se puede insertar el campo:", error));
  }
}

// --- The hook -----------------------------------------------------------------------------------

DesignerOptions ComponentOptions(shell::ReportDesignerDialog& component, shell::MainWindow& main,
                                 report::DesignTables* tables) {
  // Copies the host component's folders, extension, filter, editor settings and help file into the
  // designer's options.
  DesignerOptions options;
  options.tables = tables;
  options.open_folder = component.DefaultOpenFolder;
  options.save_folder = component.DefaultSaveFolder;
  options.extension = component.DefaultFileExtension;
  options.filter = component.DefaultFileFilter;
  options.editor = component.EditorSettings;
  options.help_file = component.HelpFile;
  // The main window's current table picks the default table for new layouts: 1, 2 and 3 map to the
  // three shell tables, anything else to the independent file.
  switch (main.tabla_actual) {
    case 1:
      options.default_table = shell::kArticles;
      break;
    case 2:
      options.default_table = shell::kCustomers;
      break;
    case 3:
      options.default_table = shell::kSuppliers;
      break;
    default:
      options.default_table = shell::kIndependentFile;
      break;
  }
  // Captures the engine by reference and the tables pointer, so both must outlive the window;
  // RunDesigner keeps the tables on its stack for as long as the window runs.
  options.barcode_dialog = [&engine = main.engine(), tables](Control* control, QWidget* parent) {
    return EditBarcodeControl(engine, tables, control, parent);
  };
  // Preview is offered only when the component can preview; otherwise the callback stays empty and
  // the Preview action is disabled.
  if (component.CanPreview()) {
    options.preview = [&component](const report::Layout& layout, const std::string& file) {
      component.PreviewLayout(layout, file);
    };
  }
  return options;
}

void RunDesigner(engine::Engine& engine, shell::ReportDesignerDialog& component,
                 shell::MainWindow& main, const std::string& path, bool new_command,
                 QWidget* parent) {
  // Declared before the window, so the design tables that the options point to are destroyed after
  // it.
  shell::ComponentDesignTables tables(main);
  ReportDesignerWindow window(engine, ComponentOptions(component, main, &tables), parent);
  // The window is not shown when the file cannot be opened; the user has already been told why.
  if (!window.Start(path, new_command)) return;
  // Runs modally until the designer is closed or rejected, and the window is destroyed on return.
  window.exec();
}

}  // namespace rotu::designer
