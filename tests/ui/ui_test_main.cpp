// The windows' tests run inside one application on the offscreen platform, in the program's
// style.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

#include "support/child.h"
#include "ui/widgets.h"

int main(int argc, char** argv) {
  int status = 0;
  if (rotu::testing::RunChildIfRequested(argc, argv, &status)) return status;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  rotu::ui::PrepareApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
