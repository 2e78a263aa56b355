// F1 and the help buttons open the user guide at the window's page, in the program's own help
// window: pages, pictures, links, back and forward.
#include <QLineEdit>
#include <QListWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <functional>

#include "shell/table_viewer.h"
#include "ui/help_window.h"
#include "ui/report_list_dialog.h"
#include "ui/table_viewer_dialog.h"
#include "ui_fixture.h"

namespace rotu::ui::testing {
namespace {

class HelpTest : public UiTest {
 protected:
  // The pictures of the page shown that were loaded (the document keeps what it has loaded).
  static int PicturesShown(HelpWindow* help) {
    int shown = 0;
    const QString markdown = help->browser()->toMarkdown();
    for (qsizetype at = markdown.indexOf(QLatin1String("](")); at >= 0;
         at = markdown.indexOf(QLatin1String("]("), at + 2)) {
      const qsizetype end = markdown.indexOf(u')', at);
      const QUrl url = help->browser()->source().resolved(QUrl(markdown.mid(at + 2, end - at - 2)));
      if (url.path().endsWith(QLatin1String(".png")) &&
          !help->browser()->document()->resource(QTextDocument::ImageResource, url).isNull()) {
        ++shown;
      }
    }
    return shown;
  }
};

TEST_F(HelpTest, F1InTheMainWindowOpensItsPageAndTheGuideCanBeBrowsed) {
  MakeDemoData();
  auto menu = Start();
  ASSERT_FALSE(GuideFolder().isEmpty()) << "the guide is copied beside the test program";
  QTest::keyClick(Find(menu.get(), "BitBtn5"), Qt::Key_F1);
  HelpWindow* help = HelpWindowOf(menu.get());
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->isModal());
  EXPECT_EQ(help->CurrentPage(), QStringLiteral("ventana-principal.md"));
  EXPECT_TRUE(help->windowTitle().contains(QStringLiteral("Ventana principal")))
      << Utf8(help->windowTitle());
  EXPECT_GE(PicturesShown(help), 1) << "the page's picture of the window is shown";

  QToolButton* back = Find<QToolButton>(help, "atras");
  QToolButton* forward = Find<QToolButton>(help, "adelante");
  EXPECT_FALSE(back->isEnabled());
  QTest::mouseClick(Find<QToolButton>(help, "indice"), Qt::LeftButton);
  EXPECT_EQ(help->CurrentPage(), QStringLiteral("indice.md"));
  // A link of the table of contents leads to its page.
  const QUrl first = help->browser()->source().resolved(QUrl(QStringLiteral("primeros-pasos.md")));
  Q_EMIT help->browser()->anchorClicked(QUrl(QStringLiteral("primeros-pasos.md")));
  EXPECT_EQ(help->browser()->source(), first);
  EXPECT_GE(PicturesShown(help), 1);
  ASSERT_TRUE(back->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(help->CurrentPage(), QStringLiteral("ventana-principal.md"));
  ASSERT_TRUE(forward->isEnabled());
  QTest::keyClick(help->browser(), Qt::Key_Right, Qt::AltModifier);
  QTest::mouseClick(forward, Qt::LeftButton);
  EXPECT_EQ(help->CurrentPage(), QStringLiteral("primeros-pasos.md"));
  // A link out of the guide goes nowhere.
  Q_EMIT help->browser()->anchorClicked(QUrl(QStringLiteral("https://example.com/")));
  EXPECT_EQ(help->CurrentPage(), QStringLiteral("primeros-pasos.md"));
  // F1 in the help window: the table of contents.
  QTest::keyClick(help->browser(), Qt::Key_F1);
  EXPECT_EQ(help->CurrentPage(), QStringLiteral("indice.md"));

  // The main window's help button brings the same window back to the window's page.
  QTest::mouseClick(Find<QToolButton>(menu.get(), "btn_ayuda"), Qt::LeftButton);
  EXPECT_EQ(HelpWindowOf(menu.get()), help);
  EXPECT_EQ(help->CurrentPage(), QStringLiteral("ventana-principal.md"));
  EXPECT_EQ(menu->findChildren<HelpWindow*>().size(), 1);
}

TEST_F(HelpTest, F1InAModalWindowOpensItsPageOverIt) {
  MakeDemoData();
  auto menu = Start();
  // The designer's page comes from its help setting.
  menu->designer().HelpFile = "pagina-y-etiquetas.md";
  const struct {
    std::function<void()> command;
    const char* window;
    const char* page;
  } cases[] = {
      {[&] { menu->EditCommand(); }, "TFREPORT", "lista-de-reportes.md"},
      {[&] { menu->SelectionCommand(); }, "TFSELECCION", "seleccion-de-tabla.md"},
      {[&] { menu->NewCommand(); }, "TReportDesigner", "pagina-y-etiquetas.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    QString window;
    QString page;
    bool over_it = false;
    OnNextModal([&](QWidget* dialog) {
      window = dialog->objectName();
      QWidget* focus = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
      QTest::keyClick(focus, Qt::Key_F1);
      if (HelpWindow* help = HelpWindowOf(dialog)) {
        page = help->CurrentPage();
        // Over the modal window, which does not block its own windows.
        over_it = !help->isModal() && help->isVisible();
        help->close();
      }
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    c.command();
    EXPECT_EQ(Utf8(window), c.window);
    EXPECT_EQ(Utf8(page), c.page);
    EXPECT_TRUE(over_it);
  }
  EXPECT_EQ(HelpWindowOf(menu.get()), nullptr);
}

TEST_F(HelpTest, F1ReachesTheHelpInAWindowThatTakesEveryKey) {
  // The table viewer types every character into its search box; F1 still opens its page.
  MakeDemoData();
  shell::TableViewer viewer(engine);
  shell::SearchColumns columns;
  columns.Campos = {"NOMBRE"};
  columns.Columnas = {"Cliente"};
  columns.LongCol = {"450"};
  columns.Tipos = {"C"};
  columns.Indices = {"Datos_c2"};
  viewer.SetColumns(columns);
  viewer.Query1.SetDbfFileName(data_folder + "/datos_c.dbf");
  viewer.Query1.Open();
  ASSERT_EQ(viewer.Query1.SetIndexTo(data_folder + "/datos_c.mdx"), 0);
  TfrmVisor1 window(viewer);
  window.show();
  QTest::keyClick(Find(&window, "ebuscar"), Qt::Key_F1);
  HelpWindow* help = HelpWindowOf(&window);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->CurrentPage(), QStringLiteral("visor-de-tablas.md"));
  EXPECT_EQ(Utf8(Find<QLineEdit>(&window, "ebuscar")->text()), "") << "F1 typed nothing";
}

}  // namespace
}  // namespace rotu::ui::testing
