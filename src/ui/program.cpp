#include "ui/program.h"

#include <QApplication>
#include <QDir>
#include <string>
#include <vector>

#include "engine/table/engine.h"
#include "shell/startup.h"
#include "ui/main_window.h"
#include "ui/message_service.h"
#include "ui/widgets.h"

namespace rotu::ui {

int RunProgram(int argc, char** argv, const std::function<void(TFMenu&)>& shown) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("rotulan"));
  QApplication::setApplicationDisplayName(Q(kApplicationTitle));
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setWindowIcon(Picture("rotulan"));

  engine::Engine engine;
  shell::StartEngine(engine);
  WindowMessageService messages(engine);
  engine.SetMessageService(&messages);
  InstallHaltHandler(engine);

  // The application folder is the program's: "ROTU.INI", "Reportes" and "datos" are beside it.
  const std::string folder = QDir(QApplication::applicationDirPath()).absolutePath().toStdString();
  // The arguments Qt has left (it takes its own: -platform, -style, ...).
  const QStringList arguments = QApplication::arguments();
  std::vector<std::string> args;
  for (qsizetype i = 1; i < arguments.size(); ++i)
    args.push_back(arguments[i].toStdString());

  TFMenu window(engine, folder, args);
  window.show();
  if (shown) shown(window);
  return QApplication::exec();
}

}  // namespace rotu::ui
