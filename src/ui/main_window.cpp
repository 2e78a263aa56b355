/*
 * Builds the main window once, wires each command button to a method that hands the decision to
 * shell::MainWindow (main_) or to the designer settings (designer_), and copies main_'s flags into
 * the widgets through Refresh. The constructor's order matters: the designer's callbacks are set
 * before any command can run, FormCreate loads the state from the command line before Refresh
 * first shows it, and the clock is drawn once before its one-second timer starts. Commands that
 * open a modal window call Refresh afterwards, because that window may change which captions,
 * indicator and commands main_ wants shown.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <string_view>

#include "designer/designer_window.h"
#include "engine/table/engine.h"
#include "preview/preview_window.h"
#include "ui/article_selection_dialog.h"
#include "ui/help_window.h"
#include "ui/party_selection_dialog.h"
#include "ui/report_list_dialog.h"
#include "ui/table_selection_dialog.h"
#include "ui/widgets.h"

namespace rotu::ui {
namespace {

// Used only as the window title; the large title in BuildWidgets is a separate literal, so a
// change here does not reach it.
constexpr std::string_view kCaption =
    "Generador de Reportes (ROTULAN)  Versión 1.06.02 /  31 de Marzo de 2014";
// Starts with a line break so that, appended to a button's hint, it becomes the tooltip's second
// line.
constexpr std::string_view kNotYet = "\n(Aún no disponible en esta versión del programa.)";

// The locale whose day and month names the clock uses: the user's time locale, or Spanish
// names where the machine has none (the C locale).
std::string TimeLocaleName() {
  // Checked in POSIX precedence order, and the first non-empty variable decides alone: with
  // LC_TIME=C and LANG=es_ES.UTF-8 the result is "", because LANG is never reached.
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name(value);
    // Any spelling of the C locale ("C", "POSIX", "C.UTF-8") gives the empty name that stands for
    // the Spanish fallback; any other value is returned unchecked.
    if (name == "C" || name == "POSIX" || name.starts_with("C.")) return "";
    return std::string(name);
  }
  return "";
}

// Shared style of the red captions: bold, a quarter larger than the default font, centred and
// wrapping; lb_filtrada turns wrapping off afterwards to stay on one line beside its icon.
QLabel* RedCaption(QWidget* parent, const char* name, std::string_view text) {
  auto* label = new QLabel(Q(text), parent);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.25);
  label->setFont(font);
  QPalette red = label->palette();
  red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
  label->setPalette(red);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TFMenu::TFMenu(engine::Engine& engine, const std::string& application_folder,
               const std::vector<std::string>& args)
    : engine_(engine),
      main_(std::make_unique<shell::MainWindow>(engine, application_folder)),
      designer_(engine),
      clock_(&shell::Now),
      time_locale_(TimeLocaleName()) {
  // InstallHelp finds this window's page of the guide by its object name, so the name is set
  // before the call.
  setObjectName(QStringLiteral("TFMenu"));
  InstallHelp(this);
  setWindowTitle(Q(kCaption));
  setWindowIcon(Picture("rotulan"));
  // main_ is declared before designer_, so it already exists here; NewCommand and DesignFile set
  // the owner again before each use.
  designer_.owner = main_.get();
  designer_.preview = [this](shell::ReportJob& job) { preview::ShowPreview(engine_, job, this); };
  designer_.designer = [this](const std::string& path, bool new_command) {
    designer::RunDesigner(engine_, designer_, *main_, path, new_command, this);
  };
  // Refresh writes into the widgets, so they must exist first, and FormCreate runs before it so
  // the first Refresh shows the opened table's state.
  BuildWidgets();
  main_->FormCreate(args);
  Refresh();
  // The keyboard starts on the first command.
  (bsSkinButton2_->isVisible() ? bsSkinButton2_ : bsSkinButton1_)->setFocus();
  // Drawn once now so the status bar is not empty during the first second; the timer, parented to
  // this window, then redraws it every 1000 ms.
  UpdateClock();
  clock_timer_ = new QTimer(this);
  connect(clock_timer_, &QTimer::timeout, this, [this] { UpdateClock(); });
  clock_timer_->start(1000);
}

TFMenu::~TFMenu() {
  main_->FormClose();
}

void TFMenu::BuildWidgets() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(16, 12, 16, 8);

  lb_tabla_ = RedCaption(central, "lb_tabla", shell::kNoTableCaption);
  lb_enlace_ = RedCaption(central, "lb_enlace", "Enlace con Módulo de Compras");
  lb_enlace_->hide();
  // The guide, at the right of the linked table's caption (F1 opens it too).
  QToolButton* help =
      MakePictureButton(central, "btn_ayuda", "&Ayuda", "Abrir la guía del programa (F1)", "ayuda");
  help->setIconSize(QSize(24, 24));
  help->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  help->setAutoRaise(true);
  auto* top = new QHBoxLayout;
  // As wide as the button on the left, so the caption stays centred in the window.
  top->addSpacing(help->sizeHint().width());
  top->addWidget(lb_tabla_, 1);
  top->addWidget(help, 0, Qt::AlignTop);
  layout->addLayout(top);
  layout->addWidget(lb_enlace_);
  // Same action as F1: ShowHelp reuses a help window already open over this one.
  connect(help, &QToolButton::clicked, this, [this] { ShowHelp(this); });
  layout->addStretch(1);

  // The program's emblem in the middle of the window.
  auto* emblem = new QLabel(central);
  emblem->setObjectName(QStringLiteral("emblem"));
  // Rendered at the screen's device pixel ratio so the 96-pixel emblem stays sharp on high-density
  // displays.
  emblem->setPixmap(Picture("rotulan").pixmap(QSize(96, 96), devicePixelRatioF()));
  emblem->setAlignment(Qt::AlignCenter);
  emblem->setAccessibleName(QStringLiteral("ROTULAN"));
  layout->addWidget(emblem);
  auto* title = new QLabel(Q("Generador de Reportes (ROTULAN)"), central);
  title->setAlignment(Qt::AlignCenter);
  QFont title_font = title->font();
  title_font.setPointSizeF(title_font.pointSizeF() * 1.6);
  title_font.setBold(true);
  title->setFont(title_font);
  QPalette blue = title->palette();
  blue.setColor(QPalette::WindowText, QColor(0x1F, 0x4E, 0x86));
  title->setPalette(blue);
  layout->addWidget(title);

  // The filtered-table indicator.
  auto* indicator = new QHBoxLayout;
  indicator->addStretch(1);
  LB_filtro_ = new QToolButton(central);
  LB_filtro_->setObjectName(QStringLiteral("LB_filtro"));
  LB_filtro_->setIcon(Picture("filtro"));
  LB_filtro_->setIconSize(QSize(32, 32));
  LB_filtro_->setAutoRaise(true);
  // The indicator is not a command: it takes no focus, so Tab moves only among the buttons.
  LB_filtro_->setFocusPolicy(Qt::NoFocus);
  LB_filtro_->setToolTip(Q("Tabla Filtrada"));
  LB_filtro_->setAccessibleName(Q("Tabla Filtrada"));
  lb_filtrada_ = RedCaption(central, "lb_filtrada", "Tabla Filtrada");
  lb_filtrada_->setWordWrap(false);
  indicator->addWidget(LB_filtro_);
  indicator->addWidget(lb_filtrada_);
  indicator->addStretch(1);
  layout->addLayout(indicator);
  layout->addStretch(1);

  // The commands, left to right.
  auto* panel = new QFrame(central);
  panel->setObjectName(QStringLiteral("panel_botones"));
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  auto* buttons = new QHBoxLayout(panel);
  buttons->setSpacing(6);
  bsSkinButton2_ =
      MakePictureButton(panel, "bsSkinButton2", "&Selección",
                        "Seleccionar el Fichero del cual tomamos los datos", "seleccion");
  BitBtn1_ = MakePictureButton(panel, "BitBtn1", "&Nuevo", "Crear un nuevo Reporte", "nuevo");
  BitBtn2_ = MakePictureButton(panel, "BitBtn2", "&Editar", "Editar/Modificar un Reporte Existente",
                               "editar");
  bitbtn6_ = MakePictureButton(panel, "bitbtn6", "&Filtro",
                               "Establecer el Filtro/selección de datos a imprimir", "filtro");
  BitBtn4_ = MakePictureButton(panel, "BitBtn4", "&Previo ",
                               "Previsualizar/imprimir un Reporte Existente", "previo");
  bsSkinButton1_ = MakePictureButton(panel, "bsSkinButton1", "&Imprimir",
                                     "Previsualizar/imprimir un Reporte Existente", "imprimir");
  BitBtn5_ = MakePictureButton(panel, "BitBtn5", "&Salir", "Abandonar la Aplicación", "salir");
  // All seven get the same minimum size and horizontal expansion, so they share the panel's width
  // evenly at one height.
  for (QToolButton* button :
       {bsSkinButton2_, BitBtn1_, BitBtn2_, bitbtn6_, BitBtn4_, bsSkinButton1_, BitBtn5_}) {
    button->setMinimumSize(QSize(92, 76));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(button);
  }
  layout->addWidget(panel);
  setCentralWidget(central);

  connect(bsSkinButton2_, &QToolButton::clicked, this, [this] { SelectionCommand(); });
  connect(BitBtn1_, &QToolButton::clicked, this, [this] { NewCommand(); });
  connect(BitBtn2_, &QToolButton::clicked, this, [this] { EditCommand(); });
  connect(bitbtn6_, &QToolButton::clicked, this, [this] { FilterCommand(); });
  connect(BitBtn4_, &QToolButton::clicked, this, [this] { PreviewCommand(); });
  connect(bsSkinButton1_, &QToolButton::clicked, this, [this] { PrintCommand(); });
  // Salir and Esc both go through close(), so closeEvent's shutdown steps run either way.
  connect(BitBtn5_, &QToolButton::clicked, this, [this] { close(); });

  // Esc anywhere in the window ends the program.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Limited to this window being active, so Esc inside one of its modal dialogs does not end the
  // program.
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] { close(); });

  pn_status1_ = new QLabel(this);
  pn_status1_->setObjectName(QStringLiteral("pn_status1"));
  auto* pn_status2 = new QLabel(Q("ROTULAN 1.06.02"), this);
  pn_status2->setObjectName(QStringLiteral("pn_status2"));
  statusBar()->addWidget(pn_status1_, 1);
  statusBar()->addPermanentWidget(pn_status2);
  statusBar()->setSizeGripEnabled(false);

  resize(760, 500);
}

void TFMenu::Unavailable(QToolButton* button, bool unavailable) {
  // The base hint is the first line of the accessible description, not of the tooltip, so repeated
  // calls never append the notice twice and enabling again restores exactly the hint.
  const QString hint = button->accessibleDescription().section(u'\n', 0, 0);
  button->setEnabled(!unavailable);
  button->setToolTip(unavailable ? hint + Q(kNotYet) : hint);
}

void TFMenu::Refresh() {
  const shell::MainWindow& s = *main_;
  lb_tabla_->setText(Q(s.lb_tabla));
  lb_enlace_->setVisible(s.lb_enlace_visible);
  LB_filtro_->setVisible(s.LB_filtro_visible);
  lb_filtrada_->setVisible(s.lb_filtrada_visible);
  bsSkinButton2_->setVisible(s.bsSkinButton2_visible);
  bitbtn6_->setVisible(s.bitbtn6_visible);
  // Commands whose windows come with later versions of the program stay disabled until then.
  Unavailable(BitBtn1_, !designer_.CanEdit());
  Unavailable(BitBtn2_, !designer_.CanEdit());
  Unavailable(BitBtn4_, !designer_.CanPreview());
}

// Redraws at once, so a fixed time shows without waiting for the next tick.
void TFMenu::SetClock(std::function<shell::LocalDateTime()> clock) {
  clock_ = std::move(clock);
  UpdateClock();
}

void TFMenu::UpdateClock() {
  pn_status1_->setText(Q(shell::StatusText(clock_(), time_locale_)));
}

void TFMenu::SelectionCommand() {
  {
    // The inner block destroys the dialog before Relink and Refresh; exec's result is ignored, so
    // both run whether the user accepted or cancelled.
    TFSELECCION dialog(*main_, this);
    dialog.exec();
  }
  main_->Relink();
  Refresh();
}

void TFMenu::NewCommand() {
  if (!main_->RequireTable()) return;
  // Every designer default is set afresh, because DesignFile writes the same fields and leaves
  // them changed.
  designer_.DefaultFileExtension = ".QRP";
  designer_.owner = main_.get();
  designer_.DefaultSaveFolder = main_->ReportsFolder();
  designer_.DefaultOpenFolder = main_->ReportsFolder();
  designer_.PrepareAutomatically = true;
  // An exception from the designer is shown through the engine's message service instead of
  // escaping into Qt's event loop.
  try {
    designer_.NewReport("Nuevo", true);
  } catch (const std::exception& error) {
    engine_.message_service()->HandleException(error);
  }
  // Reset after the designer returns, whether or not it threw.
  designer_.PrintIfEmpty = false;
}

void TFMenu::EditCommand() {
  if (!main_->RequireTable()) return;
  // Mode 1 opens the report list for editing; Preview and Print both use mode 2 and differ only in
  // imprimir.
  OpenReportList(1, false);
}

// Like NewCommand, but with no table check and no default extension, and it opens the given file.
void TFMenu::DesignFile(const std::string& path) {
  designer_.owner = main_.get();
  designer_.DefaultSaveFolder = main_->ReportsFolder();
  designer_.DefaultOpenFolder = main_->ReportsFolder();
  designer_.PrepareAutomatically = true;
  try {
    designer_.EditReport(path);
  } catch (const std::exception& error) {
    engine_.message_service()->HandleException(error);
  }
  designer_.PrintIfEmpty = false;
}

void TFMenu::FilterCommand() {
  // The selection window of the linked table, for this one use.
  switch (main_->FilterCommand()) {
    case 1: {
      TFARTI window(*main_, this);
      window.exec();
      break;
    }
    case 2: {
      TFCLI window(*main_, this);
      window.exec();
      break;
    }
    case 3: {
      TFPRV window(*main_, this);
      window.exec();
      break;
    }
    default:
      return;
  }
  // An accepted selection shows the filtered-table indicator.
  Refresh();
}

void TFMenu::PreviewCommand() {
  // A null answer from main_ stops both Preview and Print before the list opens.
  if (main_->PrintCommand() == nullptr) return;
  OpenReportList(2, false);
}

void TFMenu::PrintCommand() {
  if (main_->PrintCommand() == nullptr) return;
  OpenReportList(2, true);
}

void TFMenu::OpenReportList(int modo, bool imprimir) {
  TFREPORT dialog(*main_, designer_, modo, imprimir, this);
  dialog.exec();
}

void TFMenu::closeEvent(QCloseEvent* event) {
  // Stopped first so no clock update reaches the status bar while main_ closes.
  clock_timer_->stop();
  main_->FormClose();
  QMainWindow::closeEvent(event);
}

}  // namespace rotu::ui
