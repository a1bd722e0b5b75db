// The window tests need one application object for the whole program, made
// before any test runs; gtest's own main has no place for it. It is the
// window program's own kind, which turns exceptions out of event handlers
// into messages.
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/guarded_call.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  GuardedApplication application(argc, argv);
  NameApplicationAfterProgramFile();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
