#include "host/crt_rand.h"

#include <gtest/gtest.h>

#include <thread>

// The first draws of the C runtime's generator from its initial state 1.
TEST(CrtRandTest, MatchesTheRuntimeSequence) {
  CrtSeedRand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(CrtRand(), value);
}

TEST(CrtRandTest, EachThreadStartsItsOwnSequence) {
  CrtSeedRand(7);
  CrtRand();
  int first = -1;
  std::thread([&] { first = CrtRand(); }).join();
  EXPECT_EQ(first, 41);
}
