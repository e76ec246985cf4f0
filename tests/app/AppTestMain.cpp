// The app tests' main: one QApplication (offscreen in the suite) for every test.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/settings/Skins.h"
#include "core/MainThreadQueue.h"

int main(int argc, char** argv) {
  TMainThreadQueue::Instance();
  // The window tests need no screen; a caller may still choose another platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitResources();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
