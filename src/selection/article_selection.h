#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "selection/label_progress.h"
#include "selection/range_filter.h"
#include "shell/search_component.h"

namespace rotu::shell {
class MainWindow;
}
namespace rotu::dataset {
class TTzDbf;
}

namespace rotu::selection {

inline constexpr std::string_view kArticlesOpenError =
    "Se ha producido un Error al abrir la tabla de artículos.";
inline constexpr std::string_view kScannerQuestion =
    "Procedemos a la lectura de Datos de RECOGEDOR? ";
inline constexpr std::string_view kEmptyArticlesTitle = "Tabla de Articulos Vacia :";
inline constexpr std::string_view kNothingToSearch = "No hay registros que buscar.";

// The columns the search buttons show in a range mode (0 to 3): the mode's own key first, then
// the other three, each with its caption, type and tag; widths left to the viewer.
shell::SearchColumns ArticleSearchColumns(int mode);

// The most characters the bound edits take in a range mode (0 to 3).
int ArticleEditMaxLength(int mode);

// The article selection window (TFARTI) without its widgets: which articles get labels and how
// many, made into the article label work table TB_REPORTES_ART (one record per label, a
// field-by-field copy of the article). It works on the main window's TB_ARTICULOS,
// TB_REFERENCIAS and TB_REPORTES_ART. Members carry the window's component names; texts are
// UTF-8 (the filters are built in the engine's ANSI code page). Every message goes through the
// engine's message service.
//
// The window drives it: FormCreate when it is created, seleccionClick on a click in the mode
// group, the hand-picked list operations in mode 4, BitBtn7Click for "&Aceptar" (close the
// window when it returns true), BitBtn8Click for "&Cancelar".
class ArticleSelection {
 public:
  // REQUIRES: `main` outlives the selection.
  explicit ArticleSelection(shell::MainWindow& main);

  // The window's opening: deleted articles hidden, TB_ARTICULOS and TB_REFERENCIAS opened, the
  // edits and the hand-picked list emptied. False after "Se ha producido un Error al abrir la
  // tabla de artículos." when a table cannot be opened (the window is still shown).
  bool FormCreate();

  // A click on item `mode` (0 code, 1 description, 2 family, 3 reference, 4 hand-picked list).
  void seleccionClick(int mode);
  // The current mode (initially 0, set only by seleccionClick).
  int seleccion() const { return seleccion_; }

  // --- The window's controls ------------------------------------------------------------------
  std::string edit1;  // lower bound ("Desde..:")
  std::string edit2;  // upper bound ("Hasta...:")
  int edit_max_length = 7;
  int edit_width = 87;
  int Seleccion2 = kAllStock;  // stock condition
  std::string cantidad = "1";  // labels per article (the spin edit's text, 0 to 999)
  bool bexist = false;         // one label per unit in stock instead of `cantidad`
  bool bexist_visible = true;
  bool pn_datos_visible = true;  // the range panel (modes 0 to 3)
  bool Seleccion2_visible = true;
  bool pn_selec_visible = false;  // the hand-picked panel (mode 4)
  bool btn_scanner_visible = false;
  // The control that got the focus last ("edit1" after a refused range, "b_referencia" after
  // a scanner import); empty when the logic moved none.
  std::string focused;

  // --- The search buttons (modes 0 to 3) ------------------------------------------------------
  // The search component, on the article file of the data folder; the program's windows make
  // it show its viewer (ui::UseViewerWindow).
  shell::TFBusca1 FBusca1;
  // The search for the lower bound (SpeedButton1) and the upper bound (SpeedButton2): the
  // chosen article's key of the current mode goes into the edit. False, with the edit as it
  // was, when the search was cancelled or refused ("Tabla de Articulos Vacia :" for an empty
  // article file).
  bool SpeedButton1Click() { return SearchBound(&edit1); }
  bool SpeedButton2Click() { return SearchBound(&edit2); }

  // --- The hand-picked list (mode 4) ----------------------------------------------------------
  // Article codes as text, in insertion order or, while Ordenado is checked, sorted as text (10
  // before 9). Entries may repeat (the scanner import adds one per scanned unit).
  const std::vector<std::string>& pn_seleccionados() const { return pn_seleccionados_; }
  bool Ordenado() const { return ordenado_; }
  // Checking sorts the list and keeps it sorted; unchecking keeps the order.
  void SetOrdenado(bool on);
  // A change of the code search edit: TB_REFERENCIAS in code order on its first row, then on
  // the code typed (exactly), when there is one and it exists.
  void b_codigoChange(const std::string& text);
  // A change of the reference search edit: TB_REFERENCIAS in reference order on its first row,
  // then on the first reference that begins with the text, when there is one.
  void b_referenciaChange(const std::string& text);
  // Whether the last change of a search edit found its text (an empty text finds the first
  // row). A text that finds nothing leaves the grid on its first row, which is not the article
  // typed.
  bool search_found() const { return search_found_; }
  // A click on the grid: adds the article code of TB_REFERENCIAS's current row unless the list
  // already holds it. False when nothing was added.
  bool AddCurrentReference();
  // Enter in a search edit: adds the article found as AddCurrentReference does; nothing when
  // the text typed found nothing. False when nothing was added.
  bool AddFoundReference();
  // Adds a code unless the list already holds it (the code as an integer in decimal when it is
  // one). False when nothing was added.
  bool AddCode(const std::string& code);
  // Appends an entry (in its sorted place while Ordenado is checked).
  void AddEntry(std::string entry);
  // A click on an entry removes it.
  void pn_seleccionadosClick(size_t index);

  // --- The scanner collector (button "Recogedor") ---------------------------------------------
  // Asks "Procedemos a la lectura de Datos de RECOGEDOR? " and, on Yes, imports the scanner
  // file beside the program. False when nothing was imported.
  bool btn_scannerClick();
  // Imports a scanner file: every scanned unit of a reference TB_REFERENCIAS knows becomes one
  // entry with its article code, appended to the list; unknown references are skipped. A
  // successful import hides `bexist`; a failure shows it again and the error box "Se ha
  // producido un Error :" / "Error en la Importación de Datos RECOGEDOR." (entries added before
  // the failure stay).
  bool ImportScanner(const std::string& path);

  // --- Acceptance and cancel ------------------------------------------------------------------
  // "&Aceptar": validates the range (modes 0 to 3) and the label count, filters the articles,
  // empties TB_REPORTES_ART and fills it with one record per label, leaves it open, closes
  // TB_ARTICULOS unfiltered and shows the main window's filtered-table indicator. False, with
  // the window to stay open, after a message: a refused range (nothing has changed), or a
  // failure while filling.
  bool BitBtn7Click();
  // "&Cancelar": closes TB_REPORTES_ART (its labels are lost: the next open re-creates it).
  void BitBtn8Click();
  // Told while "&Aceptar" fills the work table, after each article's labels (the window shows
  // it and keeps painting).
  LabelProgressCallback progress;

 private:
  dataset::TTzDbf& articulos() const;
  dataset::TTzDbf& referencias() const;
  dataset::TTzDbf& reportes() const;
  bool SearchBound(std::string* edit);
  // The labels for the current article.
  int CopiesOfCurrent(int cantidad_value) const;
  // Empties and fills TB_REPORTES_ART; false when a label could not be posted.
  bool FillWorkTable(int cantidad_value);

  shell::MainWindow& main_;
  int seleccion_ = kByCode;
  std::vector<std::string> pn_seleccionados_;
  bool ordenado_ = false;
  bool search_found_ = true;
};

}  // namespace rotu::selection
