#include "selection/article_selection.h"

#include <algorithm>
#include <stdexcept>

#include "engine/dataset/tzdbf.h"
#include "engine/table/engine.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "selection/label_copy.h"
#include "selection/scanner_file.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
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

}  // namespace

int ArticleEditMaxLength(int mode) {
  return mode >= kByCode && mode <= kByReference ? kLayouts[mode].max_length : 0;
}

ArticleSelection::ArticleSelection(shell::MainWindow& main) : main_(main) {}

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
  TTzDbf& refs = referencias();
  refs.SetOrderToTag("Datos_4");
  refs.First();
  if (!platform::Trim(text).empty()) {
    refs.Locate("Codigo", dataset::FieldValue::Text(shell::ToAnsi(main_.engine(), text)));
  }
}

void ArticleSelection::b_referenciaChange(const std::string& text) {
  TTzDbf& refs = referencias();
  refs.SetOrderToTag("Datos_2");
  refs.First();
  if (!platform::Trim(text).empty()) refs.Find(shell::ToAnsi(main_.engine(), text));
}

bool ArticleSelection::AddCurrentReference() {
  TTzDbf& refs = referencias();
  if (!refs.Active() || refs.IsEmpty()) return false;
  return AddCode(shell::FromAnsi(main_.engine(), refs.FieldByName("CODIGO").AsString()));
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
  if (seleccion_ == kByList) arts.SetOrderToTag("Datos_A1");
  work.Open();

  // Just re-created by the open above, the work table is normally this station's alone while
  // it is filled.
  LabelWriter labels(work);
  if (seleccion_ == kByList) {
    for (const std::string& entry : pn_seleccionados_) {
      // An entry the article file lacks gets no labels and no message.
      if (!arts.Find(shell::ToAnsi(main_.engine(), entry))) continue;
      if (!labels.Append(arts, CopiesOfCurrent(cantidad_value))) return false;
    }
  } else {
    for (; !arts.Eof(); arts.Next()) {
      if (!labels.Append(arts, CopiesOfCurrent(cantidad_value))) return false;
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
