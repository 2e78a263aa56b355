/*
 * If RunChildIfRequested reports that it ran a child entry, main exits with the status it set;
 * otherwise it runs the Google Test tests.
 */
#include <gtest/gtest.h>

#include "support/child.h"

int main(int argc, char** argv) {
  int status = 0;
  if (rotu::testing::RunChildIfRequested(argc, argv, &status)) return status;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
