/*
 * Maps window names to pages of the Markdown guide, and finds the guide's folder and its pictures
 * on disk. A page is matched by exact window name, and any other window gets the index page. The
 * guide folder is looked for in a "manual" folder beside the program, then under
 * share/rotulan/manual next to the program folder's parent. The first folder that holds the index
 * file is used.
 */
#include "shell/guide.h"

#include <filesystem>
#include <system_error>

namespace rotu::shell {
namespace {

namespace fs = std::filesystem;

bool IsFile(const fs::path& path) {
  // The error_code overload makes a missing or unreadable path read as false instead of throwing.
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

const std::vector<GuidePage>& GuidePages() {
  static const std::vector<GuidePage> pages = {
      {"TFMenu", "ventana-principal.md"},
      {"TFSELECCION", "seleccion-de-tabla.md"},
      {"TFREPORT", "lista-de-reportes.md"},
      {"TfrmVisor1", "visor-de-tablas.md"},
      {"TFARTI", "seleccion-de-articulos.md"},
      {"TFCLI", "seleccion-de-clientes-y-proveedores.md"},
      {"TFPRV", "seleccion-de-clientes-y-proveedores.md"},
      {"PreviewWindow", "previsualizacion.md"},
      {"TReportDesigner", "disenador.md"},
      {"configurar_pagina", "pagina-y-etiquetas.md"},
      {"BarcodePropertyForm", "codigos-de-barras.md"},
      {"DBBarcodePropertyForm", "codigos-de-barras.md"},
      {"ayuda", "indice.md"},
  };
  return pages;
}

std::string GuidePageFor(std::string_view window) {
  for (const GuidePage& page : GuidePages()) {
    // The comparison is exact and case-sensitive.
    if (window == page.window) return page.page;
  }
  return std::string(kGuideIndex);
}

std::vector<std::string> GuideFolders(const std::string& program_folder) {
  std::string folder = program_folder;
  // Trailing separators are removed, but a lone "/" is kept. "/opt/app/bin/" gives
  // "/opt/app/bin/manual" and "/opt/app/share/rotulan/manual".
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
    folder.pop_back();
  const fs::path program(folder);
  return {(program / "manual").string(),
          (program.parent_path() / "share" / "rotulan" / "manual").string()};
}

std::string FindGuideFolder(const std::string& program_folder) {
  for (const std::string& folder : GuideFolders(program_folder)) {
    if (IsFile(fs::path(folder) / kGuideIndex)) return folder;
  }
  return "";
}

std::string GuidePicture(const std::string& guide_folder, const std::string& wanted) {
  // An existing path is returned as given. Otherwise only its file name is looked up in the
  // guide's "screenshots" folder, and "" means it was found in neither place.
  if (IsFile(wanted)) return wanted;
  const fs::path inside = fs::path(guide_folder) / "screenshots" / fs::path(wanted).filename();
  if (!guide_folder.empty() && fs::path(wanted).has_filename() && IsFile(inside)) {
    return inside.string();
  }
  return "";
}

}  // namespace rotu::shell
