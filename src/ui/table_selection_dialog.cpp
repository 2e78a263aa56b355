/*
 * Builds a two-tab dialog. On one tab the user checks at most one of eleven table boxes; on the
 * other they edit the data folder and eight independent DBF paths. All choices live in
 * `selection_`. Check keeps the boxes exclusive while allowing none and mirrors the box number
 * into selection_.checked. Accept copies all nine edits into selection_.edit and closes only when
 * the logic accepts. choose_folder and choose_file are set in the constructor and read at click
 * time, so replacing them afterwards changes what the browse buttons open.
 */
#include "ui/table_selection_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/help_window.h"
#include "ui/widgets.h"

namespace rotu::ui {
namespace {

struct PosBox {
  const char* caption;
  const char* hint;
};

// Captions and hints for boxes 1 to 3, in box order.
constexpr PosBox kPosBoxes[] = {
    {"Fichero de Artículos", "Fichero de Artículos del Programa TPV"},
    {"Fichero de Clientes", "Fichero de Clientes del Programa TPV"},
    {"Fichero de Proveedores", "Fichero de Proveedores del Programa TPV"},
};
constexpr const char* kIndependentHint = "Cualquier Fichero en Formato DBF que usted desee";

QString DefaultChooseFolder(QWidget* parent, const QString& current) {
  // An empty result means the user cancelled; the callers then leave the edit as it was.
  return QFileDialog::getExistingDirectory(parent, Q("Carpeta Datos del TPV"), current);
}

QString DefaultChooseFile(QWidget* parent, const QString& current) {
  return QFileDialog::getOpenFileName(parent, Q("Tabla de Datos Independiente"), current,
                                      Q("Ficheros DBF (*.dbf *.DBF)"));
}

QToolButton* BrowseButton(QWidget* parent, const QString& name, const char* picture,
                          const QString& description) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(Picture(picture));
  button->setIconSize(QSize(18, 18));
  button->setToolTip(description);
  button->setAccessibleName(description);
  // StrongFocus lets the buttons take focus by Tab as well as by click.
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

}  // namespace

TFSELECCION::TFSELECCION(shell::MainWindow& main, QWidget* parent)
    : QDialog(parent), selection_(main) {
  choose_folder = DefaultChooseFolder;
  choose_file = DefaultChooseFile;
  setObjectName(QStringLiteral("TFSELECCION"));
  InstallHelp(this);
  setWindowTitle(Q("Seleccion de Tabla para el Reporte"));
  MakeFixedDialog(this);

  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(pages);

  // Page "Tablas": the eleven boxes, of which at most one is checked.
  auto* tables = new QWidget(pages);
  tables->setObjectName(QStringLiteral("Tablas"));
  auto* tables_layout = new QVBoxLayout(tables);
  auto* tables_text = new QLabel(Q("Seleccione la tabla a partir de la cual vamos a sacar\n"
                                   "los datos para la generacion del Reporte."),
                                 tables);
  tables_layout->addWidget(tables_text);
  // Boxes are numbered 1 to 11. Boxes 1 to 3 take the fixed point-of-sale captions and hints.
  // Boxes 4 to 11 take independent_captions[box - 4] with the common hint, so box 6 reads index 2.
  for (int box = 1; box <= 11; ++box) {
    QString caption;
    const char* hint = kIndependentHint;
    if (box <= 3) {
      caption = Q(kPosBoxes[box - 1].caption);
      hint = kPosBoxes[box - 1].hint;
    } else {
      caption = Q(selection_.independent_captions[static_cast<size_t>(box - 4)]);
    }
    auto* check = new QCheckBox(caption, tables);
    check->setObjectName(QStringLiteral("bsSkinCheckRadioBox%1").arg(box));
    check->setToolTip(Q(hint));
    check->setAccessibleDescription(Q(hint));
    // `box` is captured by value, so each box reports its own number to Check.
    connect(check, &QCheckBox::toggled, this, [this, box](bool on) { Check(box, on); });
    boxes_[static_cast<size_t>(box - 1)] = check;
    tables_layout->addWidget(check);
    // The extra space separates the three point-of-sale boxes from the eight independent ones.
    if (box == 3) tables_layout->addSpacing(6);
  }
  tables_layout->addStretch(1);
  pages->addTab(tables, Q("Tablas"));

  // Page "Ubicacion": the data folder and the independent files.
  auto* places = new QWidget(pages);
  places->setObjectName(QStringLiteral("Ubicacion"));
  auto* grid = new QGridLayout(places);
  auto* places_text = new QLabel(Q("Seleccione la ubicacion donde se encuentran las tablas\n"
                                   "a partir de las cuales vamos a sacar los datos para la \n"
                                   "generacion del Reporte."),
                                 places);
  grid->addWidget(places_text, 0, 0, 1, 3);
  // Edit 0 is the folder and edits 1 to 8 are the files. The grid rows are: text 0, folder label
  // 1, folder edit 2, files title 3, and file k at row 3 + k (4 to 11); row 12 takes the stretch.
  for (int k = 0; k <= 8; ++k) {
    auto* edit = new QLineEdit(Q(selection_.edit[static_cast<size_t>(k)]), places);
    edit->setObjectName(QStringLiteral("edit%1").arg(k));
    edit->setMinimumWidth(420);
    edits_[static_cast<size_t>(k)] = edit;
    QLabel* label = nullptr;
    QToolButton* browse = nullptr;
    int row = 0;
    if (k == 0) {
      label = new QLabel(Q("Carpeta Datos del TPV :"), places);
      browse = BrowseButton(places, QStringLiteral("edit0_browse"), "carpeta",
                            Q("Buscar la carpeta de datos del TPV"));
      connect(browse, &QToolButton::clicked, this, [this, edit] {
        const QString chosen = choose_folder(this, edit->text());
        // A cancelled choice returns empty and leaves the edit unchanged.
        if (!chosen.isEmpty()) edit->setText(chosen);
      });
      grid->addWidget(label, 1, 0, 1, 3);
      row = 2;
    } else {
      if (k == 1) {
        grid->addWidget(new QLabel(Q("Tabla de Datos Independiente (Fichero DBF) :"), places), 3, 0,
                        1, 3);
      }
      label = new QLabel(QStringLiteral("%1. :").arg(k), places);
      browse = BrowseButton(places, QStringLiteral("edit%1_browse").arg(k), "fichero",
                            QStringLiteral("Buscar el fichero DBF independiente %1").arg(k));
      connect(browse, &QToolButton::clicked, this, [this, edit] {
        const QString chosen = choose_file(this, edit->text());
        if (!chosen.isEmpty()) edit->setText(chosen);
      });
      row = 3 + k;
    }
    label->setBuddy(edit);
    // The folder label already spans row 1 on its own; each file label sits in column 0 beside its
    // edit.
    if (k > 0) grid->addWidget(label, row, 0);
    // The folder edit spans columns 0 and 1; a file edit occupies column 1 only, after its number
    // label.
    grid->addWidget(edit, row, k == 0 ? 0 : 1, 1, k == 0 ? 2 : 1);
    grid->addWidget(browse, row, 2);
  }
  grid->setRowStretch(12, 1);
  pages->addTab(places, Q("Ubicacion"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* accept = MakeButton(this, "BitBtn7", "&Aceptar",
                            "Aceptamos el filtro-relación seleccionado", "aceptar");
  auto* cancel = MakeButton(this, "BitBtn8", "&Cancelar",
                            "Cancelamos el filtro-relación establecido", "cancelar");
  // Enter inside an edit therefore does not trigger Aceptar.
  accept->setAutoDefault(false);
  cancel->setAutoDefault(false);
  buttons->addWidget(accept);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(accept, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  pages->setCurrentIndex(0);
  setFixedSize(sizeHint());
}

void TFSELECCION::Check(int box, bool on) {
  if (on) {
    for (int other = 1; other <= 11; ++other) {
      // Each setChecked(false) re-enters Check with `on` false. The box that was checked then sets
      // selection_.checked to 0, and the next line overwrites that with `box`.
      if (other != box) boxes_[static_cast<size_t>(other - 1)]->setChecked(false);
    }
    selection_.checked = box;
  } else if (selection_.checked == box) {
    // Unchecking the current box leaves no table chosen. Unchecking any other box changes nothing.
    selection_.checked = 0;
  }
}

void TFSELECCION::Accept() {
  // All nine edits are copied, whichever tab is showing.
  for (size_t k = 0; k < edits_.size(); ++k)
    selection_.edit[k] = Utf8(edits_[k]->text());
  // When the logic refuses, the dialog stays open with the user's entries.
  if (selection_.Accept()) accept();
}

}  // namespace rotu::ui
