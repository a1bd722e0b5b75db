// The window tests need one QApplication for the whole program, made before
// any test runs; gtest's own main has no place for it.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  NameApplicationAfterProgramFile();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
