// The program's message boxes, the halt box and the yellow progress window.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>

#include "engine/dataset/tzdbf.h"
#include "engine/table/errors.h"
#include "ui/tzmsg.h"
#include "ui_fixture.h"

namespace rotu::ui::testing {
namespace {

using MessagesTest = UiTest;

TEST_F(MessagesTest, BoxesShowTheTextWithItsLineBreaksUnderTheProgramsTitle) {
  WindowMessageService service(engine);
  struct Case {
    std::function<void()> show;
    QMessageBox::Icon icon;
    QString text;
  };
  // The answer starts false, so the final check proves the Return key chose Yes.
  bool answer = false;
  // The texts go in as single bytes and come out as Qt strings; "\r" and "\r\n" both become "\n".
  const Case cases[] = {
      {[&] { service.ShowMessage("Error de localizaci\xF3n:\rNo existe"); },
       QMessageBox::Information, Q("Error de localización:\nNo existe")},
      {[&] { service.ShowError("uno\r\ndos"); }, QMessageBox::Critical, QStringLiteral("uno\ndos")},
      {[&] { answer = service.AskYesNo("\xBFImportar?"); }, QMessageBox::Question, Q("¿Importar?")},
  };
  for (const Case& c : cases) {
    // The hook is set before the call because the box runs modally and c.show() does not return
    // until it is closed.
    OnNextModal([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("ROTULAN"));
      EXPECT_EQ(box->text(), c.text);
      EXPECT_EQ(box->icon(), c.icon);
      QTest::keyClick(box, Qt::Key_Return);  // OK, or Yes for a question
    });
    c.show();
  }
  EXPECT_TRUE(answer);
}

// Qt's own buttons speak the windows' language, whatever the machine's.
TEST_F(MessagesTest, QuestionsOfferTheirAnswersInSpanish) {
  WindowMessageService service(engine);
  QStringList buttons;
  OnNextModal([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    // The buttons' texts are gathered and the box is rejected, so the answer of AskYesNoCancel is
    // not used here.
    for (QAbstractButton* button : box->buttons())
      buttons << button->text();
    box->reject();
  });
  service.AskYesNoCancel("\xBFGuardar los cambios?");
  // Sorting removes the button order, which depends on the platform's layout.
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{Q("&No"), Q("&Sí"), Q("Cancelar")}));
}

TEST_F(MessagesTest, TheHaltBoxCutsTheTextAndTheProgramEndsWithTheCode) {
  std::vector<QString> boxes;
  int code = 0;
  // The handler takes the box text and the exit code through the two callbacks, so the test
  // process keeps running.
  InstallHaltHandler(
      engine, [&](const QString& text) { boxes.push_back(text); }, [&](int c) { code = c; });
  dataset::TTzDbf table(engine, "T");
  table.SetDbfFileName(dir.File("existe.dbf"));
  // With creation switched off, the missing file is an error instead of a new empty table.
  table.SetCreateIfNotFound(false);
  EXPECT_ANY_THROW(table.Open());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Error # 2 (File not found)\n")))
      << Utf8(boxes[0]);
  // The halt box text is cut to at most 255 characters.
  EXPECT_LE(boxes[0].size(), 255);
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(engine.halted());
}

TEST_F(MessagesTest, TheProgressWindowGrowsButNeverShrinks) {
  TTzMsg window(nullptr);
  window.ShowText(QStringLiteral("Un texto bastante largo para la ventana de mensajes"));
  const QSize large = window.size();
  EXPECT_TRUE(window.isVisible());
  window.ShowText(QStringLiteral("Corto"));
  // The window keeps the size the longer text gave it.
  EXPECT_EQ(window.size(), large);
  EXPECT_EQ(window.text_panel()->text(), QStringLiteral("Corto"));
  // An empty text keeps the last one.
  window.ShowText(QString());
  EXPECT_EQ(window.text_panel()->text(), QStringLiteral("Corto"));

  TTzProgress100 progress(nullptr, QStringLiteral("Indexing DATOS_A.MDX..."));
  for (int step = 1; step <= 100; ++step)
    progress.Step();
  // A hundred steps leave the bar empty; only the next step shows all hundred marks in the panel.
  EXPECT_EQ(progress.bar(), "");
  progress.Step();
  EXPECT_EQ(progress.bar(), std::string(100, '|'));
  EXPECT_EQ(progress.text_panel()->text(), QString(100, u'|'));
}

}  // namespace
}  // namespace rotu::ui::testing
