/*
 * Lists the layout files of the reports folder and runs the action a click on one starts. Run
 * first renames the table names inside the chosen layout to match the main window's linked table
 * and filter state, then hands it to the designer to edit, preview or print. In the
 * purchase-module link, a preview or print is wrapped between a rename and its restore. Choose
 * wraps Run so that every failure comes back as a returned reason, and only a PrintFailure is also
 * shown to the user.
 */
#include "shell/report_list.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "platform/paths.h"
#include "platform/text.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "shell/report_designer.h"
#include "shell/user_messages.h"

namespace rotu::shell {
namespace {

bool IsLayoutFile(const std::string& name) {
  // The length must exceed 4, so a name that is only ".QRP" is left out; "etiq.qrp" passes.
  return name.size() > 4 && platform::EqualsIgnoreCase(name.substr(name.size() - 4), ".QRP");
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  // Each character is compared by its UpperAscii form. Names that differ only in case compare
  // equal, and std::sort leaves their relative order unspecified.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return platform::UpperAscii(x) < platform::UpperAscii(y);
  });
}

void Rewrite(const std::string& path, const report::RenamePairs& pairs) {
  // No pairs means the layout file is not touched at all.
  if (pairs.empty()) return;
  std::string error;
  // A failed rewrite becomes an exception carrying the rewrite's error text, which Choose returns
  // as the reason.
  if (!report::RewriteLayoutFile(path, pairs, &error)) throw std::runtime_error(error);
}

}  // namespace

report::RenamePairs FilterStatePairs(int tabla_actual, bool filtered) {
  const PosLink* link = FindPosLink(tabla_actual);
  // An unlinked table gives no pairs, so Rewrite leaves the layout as it is.
  if (link == nullptr) return {};
  const std::string table(link->table);
  const std::string labels(link->labels);
  const std::string independent(kIndependentFile);
  // Filtered, both the POS table's name and the independent file's name become the label table's
  // name. Unfiltered, the label and independent names become the POS table's name.
  if (filtered) return {{table, labels}, {independent, labels}};
  return {{labels, table}, {independent, table}};
}

report::RenamePairs PurchaseLinkPairs() {
  const std::string independent(kIndependentFile);
  return {{std::string(kArticles), independent}, {std::string(kArticleLabels), independent}};
}

report::RenamePairs PurchaseRestorePairs() {
  // Both the independent file's name and the literal "TB_ARTICULOS_ART" go back to the article
  // table's name.
  return {{std::string(kIndependentFile), std::string(kArticles)},
          {"TB_ARTICULOS_ART", std::string(kArticles)}};
}

ReportList::ReportList(MainWindow& main, ReportDesignerDialog& designer)
    : main_(main), designer_(designer) {
  // Any value other than 1 to 3 gets the independent-file caption.
  switch (main.tabla_actual) {
    case 1:
      lb_tabla = "Localizador de Reportes [Fichero Artículos]";
      break;
    case 2:
      lb_tabla = "Localizador de Reportes [Fichero Clientes]";
      break;
    case 3:
      lb_tabla = "Localizador de Reportes [Fichero Proveedores]";
      break;
    default:
      lb_tabla = "Localizador de Reportes [Fichero Independiente]";
      break;
  }
}

std::string ReportList::Folder() const {
  return platform::ResolveExistingPath(main_.ReportsFolder());
}

std::vector<std::string> ReportList::Files() const {
  std::vector<std::string> names;
  platform::ListFiles(Folder(), &names);
  std::erase_if(names, [](const std::string& name) { return !IsLayoutFile(name); });
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

int ReportList::ClampFirstLabel(int value) {
  // For example, 0 becomes 1 and 150 becomes 99.
  return std::clamp(value, 1, 99);
}

std::string ReportList::Choose(const std::string& entry, double p_eti) {
  try {
    Run(entry, p_eti);
    // An empty reason means the action ran.
    return "";
  } catch (const PrintFailure& error) {
    // A print that went nowhere must not look like one that was made: the one failure the
    // user hears of.
    InformError(main_.engine(), TwoLines(kPrintFailed, error.what()));
    return error.what();
  } catch (const std::exception& error) {
    // The action ends without a message, as every failure of the report list does.
    return error.what();
  }
}

void ReportList::Run(const std::string& entry, double p_eti) {
  // The value is rounded half away from zero (2.5 gives 3) and is not clamped here.
  const int first_label = static_cast<int>(std::lround(p_eti));
  // This is set before anything can fail, so it stays set even when the action then fails.
  main_.reporte_actual = entry;
  const std::string path = platform::ResolveExistingPath(platform::JoinPath(Folder(), entry));
  // This rewrite runs in every mode, including edit and a modo that starts nothing.
  if (FindPosLink(main_.tabla_actual) != nullptr) {
    Rewrite(path, FilterStatePairs(main_.tabla_actual, main_.lb_filtrada_visible));
  }
  // The lambda resets modo to 0 before the designer is called.
  const auto configure = [&] {
    modo = 0;
    designer_.owner = &main_;
    designer_.DefaultSaveFolder = main_.ReportsFolder();
    designer_.DefaultOpenFolder = main_.ReportsFolder();
    designer_.PrepareAutomatically = true;
  };
  // A modo other than 1 or 2 only rewrites the layout.
  if (modo == 1) {
    configure();
    designer_.EditReport(path);
  } else if (modo == 2) {
    if (main_.enlace_compras) Rewrite(path, PurchaseLinkPairs());
    configure();
    designer_.LabelSettings.FirstLabel = first_label;
    const bool loaded = imprimir ? designer_.PrintReport(path) : designer_.PreviewReport(path);
    // The restore runs only when the print or preview call returns; if that call throws, the
    // layout keeps the purchase-link names.
    if (main_.enlace_compras) Rewrite(path, PurchaseRestorePairs());
    // A layout that does not load is neither previewed nor printed; the reason goes to the log.
    if (!loaded) throw std::runtime_error(designer_.LastError());
  }
}

}  // namespace rotu::shell
