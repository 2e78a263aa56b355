/*
 * Shared Qt helpers: icons loaded from the resource path, captions stripped of '&' accelerators
 * for accessible names, tooltips that double as accessible descriptions, two button factories,
 * fixed modal dialog flags, and application-wide setup that loads Qt's Spanish texts.
 */
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLibraryInfo>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>

namespace rotu::ui {

QIcon Picture(const char* name) {
  return QIcon(QStringLiteral(":/rotulan/icons/%1.svg").arg(QLatin1String(name)));
}

QString WithoutAccelerator(const QString& caption) {
  QString text;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // An '&' followed by another character is dropped and that character kept. So "&Aceptar"
    // becomes "Aceptar" and "&&" becomes "&", while a trailing lone '&' stays.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text.trimmed();
}

void SetHint(QAbstractButton* button, std::string_view hint) {
  button->setToolTip(Q(hint));
  button->setAccessibleDescription(Q(hint));
}

QToolButton* MakePictureButton(QWidget* parent, const char* object_name, std::string_view caption,
                               std::string_view hint, const char* picture) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(object_name));
  button->setText(Q(caption));
  button->setIcon(Picture(picture));
  button->setIconSize(QSize(40, 40));
  // A button without a caption shows only its icon, and its hint becomes its accessible name.
  button->setToolButtonStyle(caption.empty() ? Qt::ToolButtonIconOnly
                                             : Qt::ToolButtonTextUnderIcon);
  // Buttons take the focus by default; callers that want otherwise set their own policy.
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoRaise(false);
  button->setAccessibleName(caption.empty() ? Q(hint) : WithoutAccelerator(Q(caption)));
  SetHint(button, hint);
  return button;
}

QPushButton* MakeButton(QWidget* parent, const char* object_name, std::string_view caption,
                        std::string_view hint, const char* picture) {
  auto* button = new QPushButton(Q(caption), parent);
  button->setObjectName(QLatin1String(object_name));
  // A null picture gives a text-only push button.
  if (picture != nullptr) {
    button->setIcon(Picture(picture));
    button->setIconSize(QSize(20, 20));
  }
  button->setAccessibleName(WithoutAccelerator(Q(caption)));
  SetHint(button, hint);
  return button;
}

void MakeFixedDialog(QDialog* dialog) {
  // CustomizeWindowHint with only the title hint gives a title bar without minimise, maximise or
  // close buttons.
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dialog->setModal(true);
  dialog->setSizeGripEnabled(false);
}

void PrepareApplication() {
  QApplication::setApplicationDisplayName(Q(kApplicationTitle));
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setWindowIcon(Picture("rotulan"));
  // The windows speak Spanish whatever the machine's language, so Qt's texts do too. A portable
  // folder carries them in translations/ beside the program; an installed Qt in its own folder.
  // Without them (the translations package missing) Qt's English texts remain.
  const QString folders[] = {
      QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
      QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  for (const QString& folder : folders) {
    // The first folder that loads wins, and that translator stays parented to qApp. Translators
    // that fail to load are deleted.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_es"), folder)) {
      QApplication::installTranslator(translator);
      return;
    }
    delete translator;
  }
}

}  // namespace rotu::ui
