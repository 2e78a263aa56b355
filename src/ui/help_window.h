#pragma once

// The program's help: the user guide (Markdown pages) in a window of its own, and F1 in every
// window opening it at that window's page.

#include <QDialog>
#include <QString>
#include <QTextBrowser>
#include <string>

class QToolButton;

namespace rotu::ui {

// A page browser over the guide: back, forward and the table of contents, links between pages
// and the pictures of the windows; nothing leaves the guide's folder (no browser, no network).
// It is not modal, so it can stay open beside the window it explains.
class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  // `guide_folder` "" when the guide is not installed: the window says where it looked.
  HelpWindow(const QString& guide_folder, QWidget* parent);

  // Shows a page of the guide ("ventana-principal.md"); a page the guide lacks shows the
  // table of contents.
  void OpenPage(const QString& page);
  // The file name of the page shown ("" when the guide is missing).
  QString CurrentPage() const;
  QTextBrowser* browser() const { return browser_; }

 private:
  class Browser;

  void Follow(const QUrl& link);
  void UpdateTitle();

  QString folder_;
  QTextBrowser* browser_ = nullptr;
  QToolButton* back_ = nullptr;
  QToolButton* forward_ = nullptr;
};

// F1 in `window` (and the windows it opens that have no help of their own) opens the guide at
// the window's page: `page` when given, otherwise the page the guide has for the window's
// object name. One call per window.
void InstallHelp(QWidget* window, const QString& page = QString());
// Opens the help of `window` as F1 does: a help window over it, or the one already open
// there, brought to the front at the window's page. Returns it.
HelpWindow* ShowHelp(QWidget* window);
// The help window open over `window`, or nullptr.
HelpWindow* HelpWindowOf(const QWidget* window);
// The folder of the installed guide ("" when none is found).
QString GuideFolder();

}  // namespace rotu::ui
