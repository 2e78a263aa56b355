#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/table/engine.h"
#include "selection/demo_data.h"
#include "shell/startup.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/message_service.h"
#include "ui/widgets.h"

namespace rotu::ui::testing {

// An engine as the program starts it (error reporting on), every message recorded instead of
// shown, and an application folder "app/" with the sample layouts in "Reportes" and, on request,
// a demo POS data folder "app/datos".
class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    shell::StartEngine(engine);
    engine.SetMessageService(&messages);
    InstallHaltHandler(
        engine, [this](const QString& text) { messages.shown.push_back("halted: " + Utf8(text)); },
        [this](int code) { halted_with = code; });
    std::filesystem::create_directories(app + "Reportes");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ROTU_SOURCE_DIR) + "/layouts")) {
      std::filesystem::copy_file(entry.path(),
                                 app + "Reportes/" + entry.path().filename().string());
    }
  }
  void TearDown() override {
    for (const auto& seen : expected_modals_)
      EXPECT_TRUE(*seen) << "a modal window the test waited for never showed";
  }
  ~UiTest() override {
    // No window of a test outlives it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible()) widget->close();
    }
  }

  void MakeDemoData(int articles = 40) {
    std::string error;
    ASSERT_TRUE(selection::MakeDemoData(engine, data_folder, articles, &error)) << error;
  }
  static void WriteText(const std::string& path, const std::string& text) {
    rotu::testing::WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
  }
  static std::string ReadText(const std::string& path) {
    const auto bytes = rotu::testing::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
  }

  // The main window as the program starts it, shown and active.
  std::unique_ptr<TFMenu> Start(const std::vector<std::string>& args = {}) {
    auto menu = std::make_unique<TFMenu>(engine, app, args);
    menu->SetClock([] { return shell::LocalDateTime{2014, 3, 31, 15, 5, 1}; });
    menu->show();
    menu->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    return menu;
  }

  // Runs `act` on the next modal dialog once it shows, then makes sure it has closed: a modal
  // loop the test did not close is rejected after a while, so no test hangs on one. The watch
  // ends with the test. The flag it returns says whether the dialog came.
  std::shared_ptr<bool> OnNextModal(std::function<void(QWidget* dialog)> act) {
    auto seen = std::make_shared<bool>(false);
    expected_modals_.push_back(seen);
    auto* poll = new QTimer(&watches_);
    QObject::connect(poll, &QTimer::timeout, [poll, seen, act] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      poll->stop();
      *seen = true;
      act(modal);
      QTimer::singleShot(5000, modal, [modal] {
        ADD_FAILURE() << "a modal window stayed open: " << Utf8(modal->objectName());
        modal->close();
      });
    });
    poll->start(10);
    return seen;
  }

  // Runs `act` on the modal window called `name` once it shows (other modal windows may show
  // before it, and stay open under it).
  std::shared_ptr<bool> OnModal(const char* name, std::function<void(QWidget* dialog)> act) {
    auto seen = std::make_shared<bool>(false);
    expected_modals_.push_back(seen);
    auto* poll = new QTimer(&watches_);
    QObject::connect(poll, &QTimer::timeout, [poll, seen, act, name] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal->objectName() != QLatin1String(name)) return;
      poll->stop();
      *seen = true;
      act(modal);
    });
    poll->start(10);
    return seen;
  }

  template <typename T = QWidget>
  static T* Find(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no " << name << " in " << Utf8(window->objectName());
    return found;
  }

  QObject watches_;  // the modal watches of the test
  std::vector<std::shared_ptr<bool>> expected_modals_;
  rotu::testing::TempDir dir;
  const std::string app = dir.File("app/");
  const std::string data_folder = dir.File("app/datos");
  rotu::testing::RecordingMessages messages;
  int halted_with = 0;
  engine::Engine engine;
};

}  // namespace rotu::ui::testing
