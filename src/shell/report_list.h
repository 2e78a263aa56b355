#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/rewrite.h"

namespace rotu::shell {

class MainWindow;
class ReportDesignerDialog;

inline constexpr std::string_view kReportListCaption = "REPORTES";
inline constexpr std::string_view kFirstLabelLabel = "Posición de la 1ª Etiqueta a Imprimir .:";
inline constexpr std::string_view kPrintFailed = "No se ha podido imprimir el reporte.";

// The names the report list rewrites in a layout file before it edits, previews or prints it.
// For the linked table and the filter state (`tabla_actual` 1 articles, 2 customers,
// 3 suppliers): filtered, the layout prints the label work table; unfiltered, the POS table.
// Empty for any other link (independent files are never rewritten).
report::RenamePairs FilterStatePairs(int tabla_actual, bool filtered);
// Before a preview or print in the purchase-module link: the article tables become the link's
// file.
report::RenamePairs PurchaseLinkPairs();
// After a preview or print in the purchase-module link that ended normally.
report::RenamePairs PurchaseRestorePairs();

// The report list (TFREPORT) without its widgets: the caption by linked table, the layout files
// of "Reportes", the first-label position and the action a click on a file starts. Texts are
// UTF-8.
class ReportList {
 public:
  // Creation: the caption by the main window's linked table. `modo` and `imprimir` are set by
  // the main window afterwards.
  ReportList(MainWindow& main, ReportDesignerDialog& designer);

  // 1 edit, 2 preview or print; 0 once the action has started.
  int modo = 0;
  // With modo 2: false previews, true prints without preview.
  bool imprimir = false;
  // "Localizador de Reportes [Fichero Artículos]", ...
  std::string lb_tabla;

  // The folder of the layouts: the application folder's "Reportes".
  std::string Folder() const;
  // The "*.QRP" files of the folder (any case of the extension), sorted by name as the file
  // list sorts them (without regard to case).
  std::vector<std::string> Files() const;
  // The hint about the filter button shows in preview and print mode only.
  bool HintVisible() const { return modo == 2; }

  // The position of the first label: a value below 1 becomes 1, and no more than 99 can be
  // entered.
  static int ClampFirstLabel(int value);

  // A click on `entry` (a file name of the list): sets the main window's reporte_actual,
  // rewrites the layout for the filter state, then edits, previews or prints it with the first
  // label at `p_eti`. Any failure ends the action silently, except a print that could not be
  // made, which says why; the window then closes either way.
  // Returns the reason of a failure (empty when the action ran), for the log and the tests.
  std::string Choose(const std::string& entry, double p_eti);

 private:
  void Run(const std::string& entry, double p_eti);

  MainWindow& main_;
  ReportDesignerDialog& designer_;
};

}  // namespace rotu::shell
