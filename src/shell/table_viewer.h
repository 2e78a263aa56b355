#pragma once

#include <string>
#include <vector>

#include "engine/dataset/tzdbf.h"
#include "shell/search_text.h"

namespace rotu::engine {
class Engine;
}

namespace rotu::shell {

// The table viewer's texts.
inline constexpr std::string_view kViewerCaption = "Visor de tablas";
inline constexpr std::string_view kFilteredStatus = " TABLA FILTRADA";
inline constexpr std::string_view kCannotFilterTitle = "Imposible Filtrar :";
inline constexpr std::string_view kCannotFilterText =
    "Solo se pueden Filtrar campos de tipo Caracter.";
inline constexpr std::string_view kRecNoFormat = "%d de %d";

// The column configuration a search hands the viewer; entry i of every list describes grid
// column i: the field, its caption, its width in pixels as decimal text (empty for the default
// width), its value type code ("C", "N", "D", "R") and the index tag that orders the table while
// it is the search column.
struct SearchColumns {
  std::vector<std::string> Campos;
  std::vector<std::string> Columnas;
  std::vector<std::string> LongCol;
  std::vector<std::string> Tipos;
  std::vector<std::string> Indices;
};

// The keys the viewer handles before any control sees them.
enum class ViewerKey {
  kEnter,
  kEscape,
  kPageUp,
  kUp,
  kPageDown,
  kDown,
  kEnd,
  kHome,
  kF9,
  kF10,
  kF11,
  kOther,
};

// What the window does after a key or a button.
enum class ViewerOutcome {
  kStay,
  kStayClearSearch,  // stay, and empty the search box (F10, a filter applied)
  kAccept,           // close with OK
  kCancel,           // close with Cancel
};

// The table viewer (TfrmVisor1) without its widgets: the table `Query1` it browses read-only,
// the active search column, the filter, and every decision of its keys and buttons. The window
// shows this state (captions, titles, status texts, which buttons show) and passes the search
// box's text (UTF-8) to the operations that need it.
//
// The viewer never stops the program: each operation runs with the engine's error reporting
// off, and a failure of the table (another station holding it, a damaged index) is shown
// through the application's exception handler, leaving the viewer as it was. A search while
// typing that fails is ignored, and typing goes on.
class TableViewer {
 public:
  // REQUIRES: `engine` outlives the viewer.
  explicit TableViewer(engine::Engine& engine);

  engine::Engine& engine() const { return engine_; }

  // The viewer's own table: no file is created, no index built.
  dataset::TTzDbf Query1;
  // The window's caption.
  std::string Caption{kViewerCaption};

  // The configuration, used by reference. REQUIRES: it outlives the viewer and its lists do not
  // change while the viewer is shown.
  void SetColumns(const SearchColumns& columns) { columns_ = &columns; }
  const SearchColumns& columns() const { return *columns_; }
  int ColumnCount() const { return static_cast<int>(columns_->Campos.size()); }

  // --- Set-up, once, when the window is first shown ------------------------------------------
  // The grid's columns: field, width in pixels (-1 for the default width).
  struct GridColumn {
    std::string field;
    int width = -1;
  };
  // Runs the set-up: the columns, the order of the first search column, the first record. A
  // width that is not a number shows the conversion error and stops the set-up at its column
  // (the columns before it are kept). Later calls do nothing; false when it stopped early.
  bool SetUp();
  bool set_up() const { return set_up_; }
  const std::vector<GridColumn>& grid_columns() const { return grid_columns_; }

  // --- State the window shows ----------------------------------------------------------------
  int columna_activa() const { return columna_activa_; }
  SearchType ActiveType() const;
  // btn_indice: enabled and shown while there are index tags to change to.
  bool IndexButtonEnabled() const;
  // btn_actualiza: shown for "R" columns.
  bool RefreshButtonShown() const { return refresh_shown_; }
  // A filter is on: btn_filtrado shows in the place of btn_filtrar.
  bool filtered() const { return filtered_; }
  // " Buscar " + the active column's caption + " :".
  std::string SearchCaption() const;
  // estado_panel1: " Indice Activo: " + the active column's caption.
  std::string IndexStatus() const;
  // estado_panel2: " TABLA FILTRADA" while a filter is on, else empty.
  std::string FilterStatus() const;
  // Column i's title: its caption, or "[" + caption + "]" for the active column, whose title
  // is also underlined.
  std::string ColumnTitle(int i) const;
  bool ColumnUnderlined(int i) const { return titles_marked_ && i == columna_activa_; }

  // --- Keys and buttons ----------------------------------------------------------------------
  // A key as the window sees it before any control: what it does and what the window does
  // next. `search_text` is the search box's text.
  ViewerOutcome Key(ViewerKey key, const std::string& search_text);

  // The moves (btn_inicio, btn_anterior, btn_siguiente, btn_ultimo): one record each for the
  // previous and next ones.
  void First();
  void Prior();
  void Next();
  void Last();
  // Moves by `rows` records from the active one (a grid's clicks and scroll wheel).
  void MoveBy(int rows);
  // The search box's text changed: the nearest key on the active tag (blanks trimmed).
  void SearchChanged(const std::string& search_text);
  // F9 (btn_actualiza): the table re-read from the file (other stations' changes show), then
  // for an "R" column the nearest key again.
  void UpdateSearch(const std::string& search_text);
  // F10 (btn_indice): the next column with a tag becomes the search column. True when it
  // changed (the search box is to be emptied).
  bool NextIndex();
  // F11 with no filter on (btn_filtrar): the records whose field contains the text as typed.
  // True when the filter went on (the search box is to be emptied). A column that is not
  // text shows the "Imposible Filtrar" message; a blank text does nothing.
  bool ApplyFilter(const std::string& search_text);
  // F11 with a filter on (btn_filtrado).
  void RemoveFilter();
  // Enter (btn_salir): for an "R" column with text, the record with that key; when there is
  // none the record shown stays the chosen one.
  void Accept(const std::string& search_text);

 private:
  // Runs a table operation with error reporting off; a failure is shown (or, with `quiet`,
  // ignored). False when it failed.
  template <typename Operation>
  bool Guarded(Operation operation, bool quiet = false);
  const std::string& Entry(const std::vector<std::string>& list, int i) const;
  std::string ActiveTag() const;
  std::string AnsiKey(const std::string& search_text) const;

  engine::Engine& engine_;
  const SearchColumns* columns_;
  SearchColumns empty_columns_;
  std::vector<GridColumn> grid_columns_;
  int columna_activa_ = 0;
  bool set_up_ = false;
  bool titles_marked_ = false;  // the active column's title marked (the set-up went through)
  bool refresh_shown_ = false;
  bool filtered_ = false;
};

}  // namespace rotu::shell
