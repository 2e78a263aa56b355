/*
 * Handles --version and --help before any Qt object exists, then builds the application, the
 * engine with its window message service and halt handler, and the prepared application folder. It
 * splits the arguments Qt leaves into an optional --design layout file and the rest, and builds
 * the main window with them. With a design file, only the designer runs and the function returns 0
 * without entering the message loop. Otherwise the main window is shown, the optional `shown`
 * callback runs, and the result of the Qt event loop is returned.
 */
#include "ui/program.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/table/engine.h"
#include "shell/app_folder.h"
#include "shell/startup.h"
#include "shell/user_messages.h"
#include "ui/main_window.h"
#include "ui/message_service.h"
#include "ui/widgets.h"

namespace rotu::ui {

namespace {

constexpr const char* kHelp =
    "Usage: rotulan [KTB | \"KTB CLI\" | \"KTB PRV\"] [Qt options]\n"
    "Label and report generator for shops whose point-of-sale system keeps its data in dBase\n"
    "files: prints sheets of labels with barcodes for the articles, customers and suppliers of\n"
    "the POS data folder, and reports laid out in its designer.\n"
    "\n"
    "Without an argument the POS article file is linked; \"KTB CLI\" links the customers,\n"
    "\"KTB PRV\" the suppliers, and \"KTB\" alone (as the POS purchase module starts it)\n"
    "prints from Reportes/reportes.dbf. Any other argument links nothing.\n"
    "\n"
    "  --design FILE.QRP  the report designer on a layout file (a new one when it does not\n"
    "                     exist), over the tables the program links\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "\n"
    "Files: ROTU.INI (section [Datos]: the data folder and up to eight independent DBF files),\n"
    "Reportes/*.QRP (the layouts) and datos/ (the default data folder) live in the application\n"
    "folder: the program's own folder when it runs from a writable folder of its own (portable),\n"
    "otherwise $XDG_DATA_HOME/rotulan/ (~/.local/share/rotulan/), whose Reportes/ is filled\n"
    "with the sample layouts on first start.\n";

}  // namespace

int RunProgram(int argc, char** argv, const std::function<void(TFMenu&)>& shown) {
  // This scan reads raw argv before QApplication exists, so both flags work from any position and
  // need no display; for example "rotulan KTB --help" prints the help and returns 0.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("rotulan %s\n", ROTU_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  // QApplication takes argc by reference and strips the options it recognises, which is why the
  // second scan below reads QApplication::arguments() rather than argv.
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("rotulan"));
  PrepareApplication();

  engine::Engine engine;
  shell::StartEngine(engine);
  WindowMessageService messages(engine);
  // The engine keeps a pointer to `messages`; both are locals of this function, so the service
  // lives until RunProgram returns.
  engine.SetMessageService(&messages);
  InstallHaltHandler(engine);

  // "ROTU.INI", "Reportes" and "datos": beside the program, or in the user's own folder.
  const shell::ApplicationFolder app = shell::FindApplicationFolder(
      QDir(QApplication::applicationDirPath()).absolutePath().toStdString());
  std::string error;
  // A failed preparation is only reported through the message service just installed; the program
  // goes on with app.folder as found.
  if (!shell::PrepareApplicationFolder(app, &error)) shell::InformError(engine, error);
  const std::string& folder = app.folder;
  // The arguments Qt has left (it takes its own: -platform, -style, ...).
  const QStringList arguments = QApplication::arguments();
  std::vector<std::string> args;
  std::string design;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    // A trailing "--design" with no file after it fails the bound check and is passed on as an
    // ordinary argument. For example, "--design a.qrp KTB" gives design = the absolute path of
    // a.qrp and args = {"KTB"}.
    if (arguments[i] == QLatin1String("--design") && i + 1 < arguments.size()) {
      // A relative layout path is resolved against the current working directory.
      design = QFileInfo(arguments[++i]).absoluteFilePath().toStdString();
      continue;
    }
    args.push_back(arguments[i].toStdString());
  }

  TFMenu window(engine, folder, args);
  if (!design.empty()) {
    // The designer alone: the main window links its tables but is not shown.
    window.DesignFile(design);
    // Returns 0 whatever the designer did; the event loop is never entered in this mode.
    return 0;
  }
  window.show();
  // The callback runs after show() but before exec(), so the window is visible and no events have
  // been processed yet.
  if (shown) shown(window);
  return QApplication::exec();
}

}  // namespace rotu::ui
