#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "shell/table_components.h"

namespace rotu::engine {
class Engine;
}

namespace rotu::shell {

// The main window's texts.
inline constexpr std::string_view kNoTableCaption = "No se ha seleccionado ninguna tabla";
inline constexpr std::string_view kNoTableMessage =
    "No ha seleccionado ninguna tabla con la cual trabajar.";
inline constexpr std::string_view kLocationError = "Error de localización:";
inline constexpr std::string_view kNoFolderMessage =
    "No existe la carpeta especificada en seleccion.";
inline constexpr std::string_view kNoFileMessage =
    "No se encuentra el fichero seleccionado en la carpeta especificada.";

// The state of the main window that the other windows read and change, and the state of its
// controls that carries meaning. Texts are UTF-8.
struct MainWindowState {
  // The folder of the program, with a trailing separator; "ROTU.INI", "Reportes" and the
  // default data folder "datos" are under it.
  std::string application_folder;

  // 0 none, 1 articles, 2 customers, 3 suppliers, 4 to 11 independent files 1 to 8 (4 also in
  // the purchase-module link).
  int tabla_actual = 0;
  // Started from the purchase module ("KTB" alone); never cleared.
  bool enlace_compras = false;
  // The POS data folder, without a trailing separator.
  std::string carpeta_datos;
  // Full paths of the independent files: ubicacion_externa[k - 1] is file k.
  std::array<std::string, 8> ubicacion_externa{};
  // The report last chosen in the report list (a file name without folder).
  std::string reporte_actual;
  // Characters 1 to 3 and 5 to 7 of the one command-line argument, untrimmed.
  std::string argument_mode_code;
  std::string argument_table_code;

  // The caption naming the linked table.
  std::string lb_tabla{kNoTableCaption};
  // "Enlace con Módulo de Compras".
  bool lb_enlace_visible = false;
  // The filtered-table indicator: the print commands test LB_filtro, the report list's
  // rewriting tests lb_filtrada; both are shown and hidden together.
  bool LB_filtro_visible = false;
  bool lb_filtrada_visible = false;
  // The "&Selección" (bsSkinButton2) and "&Filtro" (bitbtn6) commands.
  bool bsSkinButton2_visible = true;
  bool bitbtn6_visible = true;
  // The component the next report prints from (DT_DATOS's dataset); empty for none.
  std::string DT_DATOS;
};

// The main window without its widgets: start-up, the commands' decisions and relinking. It owns
// every table component. Every message goes through the engine's message service.
class MainWindow : public MainWindowState {
 public:
  // REQUIRES: `engine` outlives the window. `folder` is the application folder (a separator is
  // added when it does not end with one).
  MainWindow(engine::Engine& engine, std::string folder);

  TableComponents& tables() { return tables_; }
  engine::Engine& engine() const { return engine_; }

  // Creation: reads "ROTU.INI", decides the link from the command-line arguments (without the
  // program name), opens the linked tables and creates the "Reportes" folder. Does not touch
  // the engine's error reporting.
  void FormCreate(const std::vector<std::string>& args);

  // Every command but "&Selección" and "&Salir" starts here: false, with the message, when no
  // table is linked.
  bool RequireTable();
  // "&Filtro": the selection window to open (1 articles, 2 customers, 3 suppliers), or 0 after
  // the message when the linked table has none.
  int FilterCommand();
  // "&Previo " and "&Imprimir": points DT_DATOS at the table to print from (the label work
  // table while the filtered-table indicator is on) and opens it. The table, or nullptr when
  // none is linked or it cannot be opened (the message has been shown).
  dataset::TTzDbf* PrintCommand();

  // "&Selección", after the table selection dialog has closed: links the table that
  // tabla_actual names, with the engine's error reporting off meanwhile.
  void Relink();

  // Shows or hides the filtered-table indicator (LB_filtro and lb_filtrada together).
  void SetFiltered(bool on);

  // Closing the main window closes its tables.
  void FormClose() { tables_.CloseAll(); }

  // Paths under the application folder.
  std::string IniPath() const;
  std::string ReportsFolder() const;
  std::string PurchaseModuleFile() const;

 private:
  // Articles, customers or suppliers: the caption, "&Filtro" shown, DT_DATOS, the folder check
  // and the guarded open. False when the folder check failed.
  bool LinkPosTable(int table, std::string_view caption);
  // Opens the tables in order; the location message when one fails.
  bool GuardedOpen(const std::vector<std::string_view>& components);
  void CreateReportsFolder();

  engine::Engine& engine_;
  TableComponents tables_;
};

}  // namespace rotu::shell
