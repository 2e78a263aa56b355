#include "selection/article_selection.h"

#include <algorithm>
#include <stdexcept>

#include "engine/dataset/tzdbf.h"
#include "engine/table/engine.h"
#include "engine/table/errors.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "selection/label_copy.h"
#include "selection/scanner_file.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "shell/reporting_off.h"
#include "shell/user_messages.h"
#include "shell/xbase_text.h"

namespace rotu::selection {
namespace {

using dataset::TTzDbf;

struct ModeLayout {
  const char* tag;
  int max_length;
  int width;
};
// Modes 0 to 3. The family mode orders by the code tag, so family labels come out in code
// order.
constexpr ModeLayout kLayouts[] = {
    {"Datos_A1", 7, 87}, {"Datos_A2", 50, 345}, {"Datos_A1", 7, 87}, {"Datos_A4", 15, 120}};

// The engine's last error as the failure of an operation that only reports it (reporting off).
[[noreturn]] void RaiseEngineError(engine::Engine& engine, const char* what) {
  std::string text = engine.LastErrorText();
  if (text.empty()) text = what;
  throw std::runtime_error(text);
}

// The article keys a search can show: field, caption, tag, type.
struct SearchKey {
  const char* field;
  const char* caption;
  const char* tag;
  const char* type;
};
constexpr SearchKey kCode = {"Codigo", "Código", "Datos_a1", "N"};
constexpr SearchKey kDescription = {"Descripcio", "Descripción", "Datos_a2", "C"};
constexpr SearchKey kFamily = {"Familia", "Familia", "Datos_a3", "N"};
constexpr SearchKey kReference = {"Referencia", "Referencia", "Datos_a4", "C"};
// Per range mode, the columns left to right: the mode's key first.
constexpr SearchKey kSearchOrder[4][4] = {
    {kCode, kDescription, kReference, kFamily},
    {kDescription, kCode, kReference, kFamily},
    {kFamily, kDescription, kReference, kCode},
    {kReference, kDescription, kCode, kFamily},
};

}  // namespace

int ArticleEditMaxLength(int mode) {
  return mode >= kByCode && mode <= kByReference ? kLayouts[mode].max_length : 0;
}

shell::SearchColumns ArticleSearchColumns(int mode) {
  shell::SearchColumns columns;
  if (mode < kByCode || mode > kByReference) return columns;
  for (const SearchKey& key : kSearchOrder[mode]) {
    columns.Campos.emplace_back(key.field);
    columns.Columnas.emplace_back(key.caption);
    columns.LongCol.emplace_back();
    columns.Tipos.emplace_back(key.type);
    columns.Indices.emplace_back(key.tag);
  }
  return columns;
}

ArticleSelection::ArticleSelection(shell::MainWindow& main) : FBusca1(main.engine()), main_(main) {
  FBusca1.Tabla = "DATOS_A.DBF";
  FBusca1.Indice = "DATOS_A.MDX";
  FBusca1.Titulo = "Busqueda en el Fichero de Articulos";
  FBusca1.columns.LongCol.assign(4, "");
}

TTzDbf& ArticleSelection::articulos() const {
  return main_.tables().Get(shell::kArticles);
}
TTzDbf& ArticleSelection::referencias() const {
  return main_.tables().Get(shell::kReferences);
}
TTzDbf& ArticleSelection::reportes() const {
  return main_.tables().Get(shell::kArticleLabels);
}

bool ArticleSelection::FormCreate() {
  try {
    articulos().SetHideDeletedRecs(true);
    articulos().Open();
    referencias().Open();
  } catch (const std::exception&) {
    shell::Inform(main_.engine(), kArticlesOpenError);
    return false;
  }
  FBusca1.Path = main_.carpeta_datos;
  edit1.clear();
  edit2.clear();
  pn_seleccionados_.clear();
  return true;
}

void ArticleSelection::seleccionClick(int mode) {
  if (mode < kByCode || mode > kByList) return;
  if (mode == kByList) {
    seleccion_ = mode;
    btn_scanner_visible = true;
    Seleccion2_visible = false;
    pn_datos_visible = false;
    pn_seleccionados_.clear();
    pn_selec_visible = true;
    return;
  }
  const ModeLayout& layout = kLayouts[mode];
  btn_scanner_visible = false;
  try {
    articulos().SetOrderToTag(layout.tag);
  } catch (const std::exception& error) {
    shell::InformError(main_.engine(), error.what());
  }
  pn_selec_visible = false;
  pn_datos_visible = true;
  Seleccion2_visible = true;
  seleccion_ = mode;
  edit1.clear();
  edit2.clear();
  edit_max_length = layout.max_length;
  edit_width = layout.width;
}

// --- The search buttons --------------------------------------------------------------------------

bool ArticleSelection::SearchBound(std::string* edit) {
  if (seleccion_ < kByCode || seleccion_ > kByReference) return false;
  engine::Engine& engine = main_.engine();
  TTzDbf& arts = articulos();
  if (!arts.Active() || arts.IsEmpty()) {
    shell::Inform(engine, shell::TwoLines(kEmptyArticlesTitle, kNothingToSearch));
    return false;
  }
  // The lists are written afresh for the mode; the widths stay as stored.
  const shell::SearchColumns columns = ArticleSearchColumns(seleccion_);
  FBusca1.columns.Campos = columns.Campos;
  FBusca1.columns.Columnas = columns.Columnas;
  FBusca1.columns.Indices = columns.Indices;
  FBusca1.columns.Tipos = columns.Tipos;
  FBusca1.Retorno.clear();
  FBusca1.Ejecutar();
  if (FBusca1.Registro.empty()) return false;
  int recno = 0;
  if (!shell::StrToInt(FBusca1.Registro.front(), &recno)) return false;
  const shell::ReportingOff quiet(engine);
  try {
    if (!arts.Go(recno)) RaiseEngineError(engine, "Go");
    const SearchKey& key = kSearchOrder[seleccion_][0];
    const dataset::TField& field = arts.FieldByName(key.field);
    *edit = key.type[0] == 'N' ? std::to_string(field.AsInteger())
                               : shell::FromAnsi(engine, field.AsString());
  } catch (const std::exception& error) {
    shell::InformError(engine, error.what());
    return false;
  }
  return true;
}

// --- The hand-picked list ------------------------------------------------------------------------

void ArticleSelection::SetOrdenado(bool on) {
  ordenado_ = on;
  if (on) std::stable_sort(pn_seleccionados_.begin(), pn_seleccionados_.end());
}

void ArticleSelection::AddEntry(std::string entry) {
  if (ordenado_) {
    const auto at = std::upper_bound(pn_seleccionados_.begin(), pn_seleccionados_.end(), entry);
    pn_seleccionados_.insert(at, std::move(entry));
  } else {
    pn_seleccionados_.push_back(std::move(entry));
  }
}

bool ArticleSelection::AddCode(const std::string& code) {
  // The list holds each code as an integer in decimal, so "0012" and "12" are one article.
  std::string entry = platform::Trim(code);
  if (int value = 0; shell::StrToInt(entry, &value)) entry = std::to_string(value);
  if (entry.empty()) return false;
  if (std::find(pn_seleccionados_.begin(), pn_seleccionados_.end(), entry) !=
      pn_seleccionados_.end()) {
    return false;
  }
  AddEntry(std::move(entry));
  return true;
}

void ArticleSelection::pn_seleccionadosClick(size_t index) {
  if (index < pn_seleccionados_.size())
    pn_seleccionados_.erase(pn_seleccionados_.begin() + static_cast<long>(index));
}

void ArticleSelection::b_codigoChange(const std::string& text) {
  search_found_ = false;
  TTzDbf& refs = referencias();
  refs.SetOrderToTag("Datos_4");
  refs.First();
  search_found_ =
      platform::Trim(text).empty() ||
      refs.Locate("Codigo", dataset::FieldValue::Text(shell::ToAnsi(main_.engine(), text)));
}

void ArticleSelection::b_referenciaChange(const std::string& text) {
  search_found_ = false;
  TTzDbf& refs = referencias();
  refs.SetOrderToTag("Datos_2");
  refs.First();
  search_found_ = platform::Trim(text).empty() || refs.Find(shell::ToAnsi(main_.engine(), text));
}

bool ArticleSelection::AddCurrentReference() {
  TTzDbf& refs = referencias();
  if (!refs.Active() || refs.IsEmpty()) return false;
  return AddCode(shell::FromAnsi(main_.engine(), refs.FieldByName("CODIGO").AsString()));
}

bool ArticleSelection::AddFoundReference() {
  // A code or reference nobody has would otherwise add the article of the grid's first row.
  return search_found_ && AddCurrentReference();
}

// --- The scanner collector -----------------------------------------------------------------------

bool ArticleSelection::btn_scannerClick() {
  if (!shell::AskYesNo(main_.engine(), kScannerQuestion)) return false;
  return ImportScanner(platform::ResolveExistingPath(main_.application_folder + kScannerFileName));
}

bool ArticleSelection::ImportScanner(const std::string& path) {
  try {
    std::vector<ScannerRow> rows;
    std::string error;
    if (!ReadScannerFile(path, &rows, &error)) throw std::runtime_error(error);
    TTzDbf& refs = referencias();
    for (const ScannerRow& row : rows) {
      const int units = ScannedUnits(row.units);
      if (!refs.SetOrderToTag("Datos_2")) RaiseEngineError(main_.engine(), "Datos_2");
      // The whole reference must match: a scanned code that is only the beginning of another
      // article's reference is not that article.
      if (!row.reference.empty() && refs.FindExact(row.reference.substr(0, 100))) {
        const std::string code = std::to_string(refs.FieldByName("CODIGO").AsInteger());
        for (int unit = 0; unit < units; ++unit)
          AddEntry(code);
      }
      focused = "b_referencia";
    }
    // The reference edit is left empty, which shows the grid from its first row.
    refs.First();
  } catch (const std::exception&) {
    bexist_visible = true;
    shell::InformError(main_.engine(),
                       shell::TwoLines("Se ha producido un Error :",
                                       "Error en la Importación de Datos RECOGEDOR."));
    return false;
  }
  bexist_visible = false;
  return true;
}

// --- Acceptance ----------------------------------------------------------------------------------

bool ArticleSelection::BitBtn7Click() {
  engine::Engine& engine = main_.engine();
  // The label count is checked before anything changes, so a mistyped count loses no earlier
  // selection.
  int cantidad_value = 0;
  if (!bexist && !shell::StrToInt(cantidad, &cantidad_value)) {
    shell::InformError(engine, shell::NotAnIntegerMessage(cantidad));
    return false;
  }
  try {
    if (seleccion_ != kByList) {
      RangeFilter filter = ArticleRangeFilter(seleccion_, Seleccion2, bexist, {edit1, edit2},
                                              engine.codepages().ansi());
      edit1 = filter.bounds.edit1;
      edit2 = filter.bounds.edit2;
      if (!filter.ok) {
        TellRefusal(engine, filter);
        focused = "edit1";
        return false;
      }
      TTzDbf& arts = articulos();
      arts.SetFilterTo("");
      if (!arts.SetFilterTo(filter.expression)) RaiseEngineError(engine, "SetFilterTo");
      arts.First();
    } else {
      // A filter left by an acceptance that failed half-way would hide listed articles.
      articulos().SetFilterTo("");
    }
    // A label that could not be posted has had its message from the dataset layer.
    if (!FillWorkTable(cantidad_value)) return false;
  } catch (const std::exception& error) {
    if (reportes().State() == dataset::DataSetState::kInsert) reportes().Cancel();
    shell::InformError(engine, error.what());
    return false;
  }
  main_.SetFiltered(true);
  return true;
}

int ArticleSelection::CopiesOfCurrent(int cantidad_value) const {
  if (!bexist) return cantidad_value;
  return StockLabels(articulos().FieldByName("EXISTENCIA").AsFloat());
}

bool ArticleSelection::FillWorkTable(int cantidad_value) {
  TTzDbf& arts = articulos();
  TTzDbf& work = reportes();
  // Emptied while held exclusively (another station filling it at the same moment makes the
  // exclusive open fail); shared again whatever happens.
  if (work.Active()) {
    // Still open from an earlier acceptance: emptied in place. Another station using it
    // refuses that, and the table stays open with its labels (closing it to open it for
    // exclusive use would lose them: its next opening re-creates it).
    if (!work.Zap()) {
      std::string text = main_.engine().LastErrorText();
      if (text.empty()) text = engine::ErrorText(32) + "\r\n" + work.DbfFileName() + " [Zap]";
      throw dataset::EDatasetError("Dataset error: " + text);
    }
    work.Close();
  } else {
    work.SetExclusive(true);
    try {
      work.Open();
      if (!work.Zap()) RaiseEngineError(main_.engine(), "Zap");
      work.Close();
    } catch (...) {
      work.Close();
      work.SetExclusive(false);
      throw;
    }
    work.SetExclusive(false);
  }
  if (seleccion_ == kByList) arts.SetOrderToTag("Datos_A1");
  work.Open();

  // Just re-created by the open above, the work table is normally this station's alone while
  // it is filled.
  LabelWriter labels(work);
  LabelProgress done;
  // Appends the current article's labels; false when one could not be posted.
  const auto append = [&] {
    const int copies = CopiesOfCurrent(cantidad_value);
    if (!labels.Append(arts, copies)) return false;
    done.labels += std::max(copies, 0);
    return true;
  };
  const auto tell = [&] {
    ++done.done;
    if (progress) progress(done);
  };
  if (seleccion_ == kByList) {
    done.total = static_cast<int64_t>(pn_seleccionados_.size());
    for (const std::string& entry : pn_seleccionados_) {
      // An entry the article file lacks gets no labels and no message.
      if (arts.Find(shell::ToAnsi(main_.engine(), entry)) && !append()) return false;
      tell();
    }
  } else {
    for (; !arts.Eof(); arts.Next()) {
      if (!append()) return false;
      tell();
    }
  }
  if (!labels.Finish()) RaiseEngineError(main_.engine(), "Finish");
  arts.SetFilterTo("");
  arts.Close();
  return true;
}

void ArticleSelection::BitBtn8Click() {
  reportes().Close();
}

}  // namespace rotu::selection
