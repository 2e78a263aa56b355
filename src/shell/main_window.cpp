/*
 * Start-up, linking and the commands' decisions for the main window. FormCreate reads the INI,
 * reads the command line and links a table. LinkPosTable and Relink set the caption, DT_DATOS and
 * tabla_actual, then open components through GuardedOpen, which shows the location message when an
 * open fails. RequireTable, FilterCommand and PrintCommand decide from tabla_actual what a command
 * may do. PrintCommand reuses DT_DATOS as the last link left it.
 */
#include "shell/main_window.h"

#include <filesystem>
#include <system_error>

#include "engine/table/engine.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "shell/config.h"
#include "shell/user_messages.h"

namespace rotu::shell {
namespace {

constexpr std::string_view kArticlesCaption = "Enlazado con el Fichero de Artículos";

// An empty folder becomes "/". A folder already ending in a separator is kept as it is, so paths
// built with + never get a doubled separator.
std::string WithSeparator(std::string folder) {
  if (folder.empty()) return "/";
  return platform::IsPathSeparator(folder.back()) ? folder : platform::JoinPath(folder, "");
}

}  // namespace

MainWindow::MainWindow(engine::Engine& engine, std::string folder)
    : engine_(engine), tables_(engine, *this) {
  // The trailing separator is needed because IniPath, ReportsFolder and PurchaseModuleFile append
  // plain names: "/opt/rotu/" + "Reportes".
  application_folder = WithSeparator(std::move(folder));
}

std::string MainWindow::IniPath() const {
  return application_folder + kIniFileName;
}

std::string MainWindow::ReportsFolder() const {
  return application_folder + "Reportes";
}

std::string MainWindow::PurchaseModuleFile() const {
  return application_folder + "Reportes/reportes.dbf";
}

void MainWindow::FormCreate(const std::vector<std::string>& args) {
  enlace_compras = false;
  // Without an INI, carpeta_datos and ubicacion_externa keep whatever they held.
  if (platform::FileExists(platform::ResolveExistingPath(IniPath()))) {
    const RotuIni ini = ReadRotuIni(IniPath());
    carpeta_datos = ini.data_folder;
    ubicacion_externa = ini.external;
  }
  // A missing INI, or one without a data folder, gives "<application_folder>datos", such as
  // "/opt/rotu/datos".
  if (carpeta_datos.empty()) carpeta_datos = application_folder + "datos";
  SetFiltered(false);
  tabla_actual = 0;

  const CommandLine line = ParseCommandLine(args);
  argument_mode_code = line.mode_code;
  argument_table_code = line.table_code;
  switch (line.mode) {
    case StartMode::kPurchaseModule:
      enlace_compras = true;
      lb_enlace_visible = true;
      bsSkinButton2_visible = false;
      bitbtn6_visible = false;
      lb_tabla = "Enlazado con el Fichero [Reportes del TPV]";
      // The purchase-module link reuses number 4, the first independent file, so Relink and
      // PrintCommand treat it as that file.
      tabla_actual = 4;
      DT_DATOS = kIndependentFile;
      // Not guarded: the failure is shown with its own text, and the window opens linked.
      try {
        tables_.Get(kIndependentFile).Open();
      } catch (const std::exception& error) {
        InformError(engine_, error.what());
        // Returning here skips CreateReportsFolder for this start. The same happens after a failed
        // folder check below.
        return;
      }
      break;
    case StartMode::kCustomerFile:
      lb_enlace_visible = false;
      if (!LinkPosTable(2, "Enlazado con el Fichero de Clientes del TPV")) return;
      break;
    case StartMode::kSupplierFile:
      lb_enlace_visible = false;
      if (!LinkPosTable(3, "Enlazado con el Fichero de Proveedores del TPV")) return;
      break;
    case StartMode::kArticleFile:
      if (!LinkPosTable(1, kArticlesCaption)) return;
      break;
    case StartMode::kNothing:
      break;
  }
  CreateReportsFolder();
}

bool MainWindow::LinkPosTable(int table, std::string_view caption) {
  // Indexed by `table`, which must be 1 to 3; entry 0 only fills the slot.
  static constexpr std::string_view kSources[] = {"", kArticles, kCustomers, kSuppliers};
  lb_tabla = caption;
  bitbtn6_visible = true;
  // DT_DATOS is set even when the folder check then fails.
  DT_DATOS = kSources[table];
  if (!platform::DirectoryExists(platform::ResolveExistingPath(carpeta_datos))) {
    Inform(engine_, TwoLines(kLocationError, kNoFolderMessage));
    lb_tabla = kNoTableCaption;
    tabla_actual = 0;
    return false;
  }
  // A failed open below still leaves the table linked and returns true.
  tabla_actual = table;
  if (table == 1) {
    // References open only after articles opened.
    GuardedOpen({kArticles, kReferences});
  } else {
    GuardedOpen({kSources[table]});
  }
  return true;
}

// Stops at the first failure; components opened before it stay open.
bool MainWindow::GuardedOpen(const std::vector<std::string_view>& components) {
  try {
    for (std::string_view component : components)
      tables_.Get(component).Open();
  } catch (const std::exception&) {
    Inform(engine_, TwoLines(kLocationError, kNoFileMessage));
    return false;
  }
  return true;
}

void MainWindow::CreateReportsFolder() {
  // The layouts' folder is "Reportes" everywhere else; an existing folder of that name in any
  // case is the one.
  const std::string folder = platform::ResolveExistingPath(ReportsFolder());
  if (platform::DirectoryExists(folder)) return;
  // create_directory makes only the last level and reports through `error` instead of throwing.
  std::error_code error;
  std::filesystem::create_directory(ReportsFolder(), error);
  if (error) {
    InformError(engine_,
                "No se puede crear la carpeta " + ReportsFolder() + ": " + error.message());
  }
}

bool MainWindow::RequireTable() {
  if (tabla_actual != 0) return true;
  Inform(engine_, kNoTableMessage);
  return false;
}

int MainWindow::FilterCommand() {
  // Independent files (4 to 11) have no selection window, so they get the message.
  if (tabla_actual >= 1 && tabla_actual <= 3) return tabla_actual;
  Inform(engine_, kNoTableMessage);
  return 0;
}

dataset::TTzDbf* MainWindow::PrintCommand() {
  if (!RequireTable()) return nullptr;
  if (const PosLink* link = FindPosLink(tabla_actual)) {
    // With the filter indicator on, link 2 prints from TB_REPORTES_CLI, otherwise from
    // TB_CLIENTES.
    DT_DATOS = LB_filtro_visible ? link->labels : link->table;
  } else if (tabla_actual == kLinkFirstIndependent) {
    DT_DATOS = kIndependentFile;
  }
  // Independent files 2 to 8: the independent table is current already.
  dataset::TTzDbf* table = tables_.Find(DT_DATOS);
  if (table == nullptr) return nullptr;
  try {
    table->Open();
  } catch (const std::exception& error) {
    InformError(engine_, error.what());
    return nullptr;
  }
  return table;
}

void MainWindow::Relink() {
  // Reporting is switched back on at the end of every path through the switch.
  engine_.ErrorReportingOff();
  switch (tabla_actual) {
    case 1:
      LinkPosTable(1, kArticlesCaption);
      break;
    case 2:
      LinkPosTable(2, "Enlazado con el Fichero de Clientes");
      break;
    case 3:
      LinkPosTable(3, "Enlazado con el Fichero de Proveedores");
      break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
      // tabla_actual 6 reads ubicacion_externa[2], independent file 3.
      lb_tabla = "Enlazado con el Fichero [" +
                 ubicacion_externa[static_cast<size_t>(tabla_actual - 4)] + " ]";
      bitbtn6_visible = false;
      DT_DATOS = kIndependentFile;
      GuardedOpen({kIndependentFile});
      break;
    default:
      // Only the caption changes; tabla_actual keeps its value.
      lb_tabla = kNoTableCaption;
      break;
  }
  engine_.ErrorReportingOn();
}

void MainWindow::SetFiltered(bool on) {
  LB_filtro_visible = on;
  lb_filtrada_visible = on;
}

}  // namespace rotu::shell
