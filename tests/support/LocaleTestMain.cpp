// gtest main for tests of what the port library says: the locale is the environment's, as in
// the program, so that the same tests run on a German desktop's too.
#include <gtest/gtest.h>

#include "AskedLocale.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!fake::TakeAskedLocale()) return 1;
  return RUN_ALL_TESTS();
}
