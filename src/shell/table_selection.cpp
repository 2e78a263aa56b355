/*
 * Keeps the table-selection dialog's state between the main window and the "ROTU.INI"
 * configuration. The constructor loads the saved data folder and the eight external paths into the
 * editors. Accept trims and saves them, copies them to the main window and sets its current table
 * from the checked box.
 */
#include "shell/table_selection.h"

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shell/config.h"
#include "shell/main_window.h"
#include "shell/user_messages.h"

namespace rotu::shell {

TableSelection::TableSelection(MainWindow& main) : main_(main) {
  main_.tables().CloseAll();
  if (platform::FileExists(platform::ResolveExistingPath(main_.IniPath()))) {
    const RotuIni ini = ReadRotuIni(main_.IniPath());
    edit[0] = ini.data_folder;
    for (size_t k = 0; k < 8; ++k)
      edit[k + 1] = ini.external[k];
  }
  // Captions use the paths as read, before the data-folder default below is filled in; with no
  // file every caption shows "[  ]".
  for (size_t k = 0; k < 8; ++k) {
    independent_captions[k] = "Fichero Independiente    [ " + platform::Trim(edit[k + 1]) + " ]";
  }
  if (edit[0].empty()) edit[0] = main_.application_folder + "datos";
}

bool TableSelection::Accept() {
  RotuIni ini;
  ini.data_folder = platform::Trim(edit[0]);
  for (size_t k = 0; k < 8; ++k)
    ini.external[k] = platform::Trim(edit[k + 1]);
  if (!WriteRotuIni(main_.IniPath(), ini)) {
    InformError(main_.engine(),
                "No se puede escribir el fichero de configuración " + main_.IniPath());
    return false;
  }
  main_.carpeta_datos = ini.data_folder;
  main_.ubicacion_externa = ini.external;
  // A checked value of 0, or outside 1 to 11, leaves the current table as it was.
  if (checked >= 1 && checked <= 3) {
    main_.tabla_actual = checked;
  } else if (checked >= 4 && checked <= 11) {
    // Boxes 4 to 11 map to external slots 0 to 7: box 4 checks external[0], which came from
    // edit[1].
    if (ini.external[static_cast<size_t>(checked - 4)].empty()) {
      Inform(main_.engine(), kNoLocationMessage);
      return false;
    }
    main_.tabla_actual = checked;
  }
  main_.SetFiltered(false);
  return true;
}

}  // namespace rotu::shell
