/*
 * Provides the program's guide: a non-modal dialog whose QTextBrowser shows pages from the guide
 * folder, with back, forward, index and close buttons and Alt-key shortcuts. A window takes part
 * through InstallHelp, which marks it with a page property and, on first use, installs one key
 * filter on the application; F1 then finds the nearest marked window outward and calls ShowHelp.
 * ShowHelp reuses the help dialog that is a direct child of the window or makes one that deletes
 * itself on close, and opens the page. Links are only followed to local files, and pictures are
 * found through the guide and shown no wider than 720 pixels.
 */
#include "ui/help_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/guide.h"
#include "ui/widgets.h"

namespace rotu::ui {
namespace {

// The page a window asked for with InstallHelp ("" for the page of its object name).
constexpr const char* kHelpPage = "rotulan_help_page";
// Pictures wider than this are shown smaller, so a page reads without scrolling sideways.
constexpr int kPictureWidth = 720;

QString PageOf(const QWidget* window) {
  const QString page = window->property(kHelpPage).toString();
  // An empty page, as InstallHelp stores for a null one, leaves the choice to the window's object
  // name.
  return page.isEmpty() ? Q(shell::GuidePageFor(Utf8(window->objectName()))) : page;
}

// The nearest window, from `widget`'s own outwards, that has its help installed.
QWidget* HelpedWindow(QWidget* widget) {
  // Walks from the widget's top-level window out through each parent's window. An empty page still
  // counts as valid, so a window installed without a page is found too.
  for (QWidget* window = widget->window(); window != nullptr;
       window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr) {
    if (window->property(kHelpPage).isValid()) return window;
  }
  return nullptr;
}

// F1 anywhere in a window with help installed. It watches the application's key presses, so
// a window that takes keys for itself (the table viewer types every character into its search
// box) still answers F1.
class HelpKey : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Only plain F1 is taken; F1 with any modifier passes on.
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    // F1 inside the help window opens the index instead of nesting another help.
    if (auto* help = qobject_cast<HelpWindow*>(widget->window())) {
      help->OpenPage(Q(shell::kGuideIndex));
      return true;
    }
    // For a window with no help anywhere outward the key goes on as usual.
    if (HelpedWindow(widget) == nullptr) return false;
    ShowHelp(widget->window());
    return true;
  }
};

}  // namespace

class HelpWindow::Browser : public QTextBrowser {
 public:
  Browser(const QString& folder, QWidget* parent) : QTextBrowser(parent), folder_(folder) {}

 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    // Only pictures are handled here; the link's path is resolved by GuidePicture against the
    // guide folder, and one that cannot be found or loaded gives an empty value, so nothing is
    // drawn.
    if (type != QTextDocument::ImageResource) return QTextBrowser::loadResource(type, name);
    const std::string file =
        shell::GuidePicture(Utf8(folder_), Utf8(QDir::toNativeSeparators(name.toLocalFile())));
    QImage picture;
    if (file.empty() || !picture.load(Q(file))) return QVariant();
    if (picture.width() > kPictureWidth) {
      // A 1440-pixel-wide picture is shown 720 wide at half its height.
      picture = picture.scaledToWidth(kPictureWidth, Qt::SmoothTransformation);
    }
    return picture;
  }

 private:
  QString folder_;
};

HelpWindow::HelpWindow(const QString& guide_folder, QWidget* parent)
    : QDialog(parent), folder_(guide_folder) {
  setObjectName(QStringLiteral("ayuda"));
  setModal(false);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  // The help window carries the index as its page, so F1 handling and HelpedWindow treat it as a
  // window with help.
  setProperty(kHelpPage, Q(shell::kGuideIndex));

  auto* layout = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout;
  const auto tool = [this, tools](const char* name, std::string_view caption, std::string_view hint,
                                  const char* picture) {
    QToolButton* button = MakePictureButton(this, name, caption, hint, picture);
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->addWidget(button);
    return button;
  };
  back_ = tool("atras", "&Atrás", "Volver a la página anterior (Alt+Izquierda)", "atras");
  forward_ = tool("adelante", "A&delante", "Ir a la página siguiente (Alt+Derecha)", "adelante");
  QToolButton* index = tool("indice", "Í&ndice", "Ir al índice de la guía (Alt+Inicio)", "indice");
  tools->addStretch(1);
  QToolButton* close = tool("cerrar", "&Cerrar", "Cerrar la ayuda (Esc)", "salir");
  layout->addLayout(tools);

  browser_ = new Browser(folder_, this);
  browser_->setObjectName(QStringLiteral("guia"));
  // Links are not opened by the browser; anchorClicked brings each to Follow.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  browser_->setAccessibleName(QStringLiteral("Guía de ROTULAN"));
  layout->addWidget(browser_, 1);

  back_->setEnabled(false);
  forward_->setEnabled(false);
  connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(index, &QToolButton::clicked, this, [this] { OpenPage(Q(shell::kGuideIndex)); });
  connect(close, &QToolButton::clicked, this, &QDialog::close);
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { Follow(link); });
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] { UpdateTitle(); });
  const auto shortcut = [this](const QKeySequence& keys, auto run) {
    auto* key = new QShortcut(keys, this);
    // The shortcuts only act while this dialog is the active window.
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, run);
  };
  shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { browser_->backward(); });
  shortcut(QKeySequence(Qt::ALT | Qt::Key_Right), [this] { browser_->forward(); });
  shortcut(QKeySequence(Qt::ALT | Qt::Key_Home), [this] { OpenPage(Q(shell::kGuideIndex)); });

  resize(900, 700);
  UpdateTitle();
}

void HelpWindow::OpenPage(const QString& page) {
  // With no guide folder found, a page lists the places searched, each HTML-escaped, instead of
  // showing a guide page.
  if (folder_.isEmpty()) {
    QString places;
    for (const std::string& folder : shell::GuideFolders(Utf8(QApplication::applicationDirPath())))
      places += QStringLiteral("<li>%1</li>").arg(Q(folder).toHtmlEscaped());
    browser_->setHtml(
        QStringLiteral("<h1>No se encuentra la guía del programa</h1>"
                       "<p>La guía se instala con el programa. Se ha buscado en:</p><ul>%1</ul>"
                       "<p>Vuelva a instalar el programa, o copie la carpeta <b>manual</b> junto "
                       "al programa.</p>")
            .arg(places));
    UpdateTitle();
    return;
  }
  // A relative page is taken from the guide folder, and a file that is not there falls back to the
  // index.
  QString file = QFileInfo(page).isAbsolute() ? page : QDir(folder_).filePath(page);
  if (!QFileInfo(file).isFile()) file = QDir(folder_).filePath(Q(shell::kGuideIndex));
  browser_->setSource(QUrl::fromLocalFile(file), QTextDocument::MarkdownResource);
  UpdateTitle();
}

QString HelpWindow::CurrentPage() const {
  const QUrl source = browser_->source();
  // Only the file name is returned, with no folder.
  return source.isEmpty() ? QString() : QFileInfo(source.toLocalFile()).fileName();
}

void HelpWindow::Follow(const QUrl& link) {
  if (link.scheme().isEmpty() || link.isLocalFile()) {
    // A link that is only a fragment scrolls within the current page.
    if (!link.fragment().isEmpty() && link.path().isEmpty()) {
      browser_->scrollToAnchor(link.fragment());
      return;
    }
    // Relative links resolve against the current page; a target that is not an existing file is
    // ignored and the page stays.
    const QUrl target = browser_->source().resolved(link);
    if (QFileInfo(target.toLocalFile()).isFile()) {
      // Pages ending in .md are read as Markdown; others are left to the browser to recognise.
      browser_->setSource(target, target.path().endsWith(QLatin1String(".md"))
                                      ? QTextDocument::MarkdownResource
                                      : QTextDocument::UnknownResource);
    }
  }
  // Links out of the guide are not followed: the help needs no browser or network.
}

void HelpWindow::UpdateTitle() {
  // The title is the first block's text, usually the page's heading.
  const QString heading = browser_->document()->firstBlock().text().trimmed();
  setWindowTitle(heading.isEmpty() ? QStringLiteral("Ayuda de ROTULAN")
                                   : QStringLiteral("Ayuda de ROTULAN - %1").arg(heading));
}

void InstallHelp(QWidget* window, const QString& page) {
  static HelpKey* key = nullptr;
  // One filter serves every window; parented to the application, it lasts as long as the
  // application does.
  if (key == nullptr) {
    key = new HelpKey(qApp);
    qApp->installEventFilter(key);
  }
  // A null page is stored as an empty string, so the property still marks the window while PageOf
  // reads it as the object name's page.
  window->setProperty(kHelpPage, page.isNull() ? QStringLiteral("") : page);
}

HelpWindow* HelpWindowOf(const QWidget* window) {
  // Only direct children are searched, so a child window's help dialog is not reused for its
  // parent.
  return window->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

QString GuideFolder() {
  return Q(shell::FindGuideFolder(Utf8(QDir(QApplication::applicationDirPath()).absolutePath())));
}

HelpWindow* ShowHelp(QWidget* window) {
  QWidget* helped = HelpedWindow(window);
  // With no helped window outward, the guide's index opens.
  const QString page = helped != nullptr ? PageOf(helped) : Q(shell::kGuideIndex);
  HelpWindow* help = HelpWindowOf(window);
  if (help == nullptr) {
    help = new HelpWindow(GuideFolder(), window);
    // The dialog is deleted when closed, so the next F1 after closing builds a new one.
    help->setAttribute(Qt::WA_DeleteOnClose);
  }
  help->OpenPage(page);
  // Showing, raising and activating bring an already open help window to the front on its new
  // page.
  help->show();
  help->raise();
  help->activateWindow();
  return help;
}

}  // namespace rotu::ui
