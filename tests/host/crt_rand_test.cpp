#include "host/crt_rand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The first draws of the C runtime's generator from its initial state 1.
TEST(CrtRandTest, MatchesTheRuntimeSequence) {
  CrtSeedRand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected)
    EXPECT_EQ(CrtRand(), value);
}

// A batch of draws is the same values as that many single draws, and leaves the sequence where
// they would, whatever the batch's length.
TEST(CrtRandTest, DrawsInABatchAsOneByOne) {
  for (int count = 0; count <= 13; ++count) {
    CrtSeedRand(2026);
    std::vector<int> single(count + 1);
    for (int& value : single)
      value = CrtRand();
    CrtSeedRand(2026);
    std::vector<int> batch(count + 1);
    CrtRandDraws(batch.data(), count);
    batch[count] = CrtRand();
    EXPECT_EQ(batch, single) << count;
  }
}

TEST(CrtRandTest, EachThreadStartsItsOwnSequence) {
  CrtSeedRand(7);
  CrtRand();
  int first = -1;
  std::thread([&] { first = CrtRand(); }).join();
  EXPECT_EQ(first, 41);
}
