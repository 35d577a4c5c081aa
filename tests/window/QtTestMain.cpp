// gtest main for tests that drive widgets: the application object exists while tests run,
// but not while ctest only lists them (there may be no platform to open then). It takes the
// locale from the environment, as in the program.
#include <gtest/gtest.h>

#include <QApplication>

#include "AskedLocale.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  if (!fake::TakeAskedLocale()) return 1;
  return RUN_ALL_TESTS();
}
