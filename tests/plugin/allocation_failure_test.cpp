// Allocation failure through a whole frame: every allocation that the module and the engine make
// for one light's frame fails in turn, on the host heap and on the ordinary heap, for every
// parameter set of the shadow answers (each mode, opaque and transparent) and both engines.
// Nothing may crash or leak, and each frame either answers exactly as an undisturbed one does or
// says that it could not be served.
#include <gtest/gtest.h>

#include "render/plugin_module.h"
#include "tests/fixtures/failing_heaps.h"
#include "tests/fixtures/shadow_answers.h"
#include "tracer/triangle_engine.h"

namespace {

struct Engine {
  const char* name;
  VantorEngine* (*make)();
};
const Engine kEngines[] = {{"Embree engine", NewRayEngine}, {"triangle engine", NewTriangleEngine}};

TEST(AllocationFailureTest, EveryAllocationOfAFrameFailsInTurn) {
  PluginModule module(AREASHADOWS_MODULE);
  ClassDesc* desc = module.LibClassDesc(0);
  for (const Engine& engine : kEngines) {
    for (int c = 0; c < ShadowAnswerCaseCount(); ++c) {
      // The undisturbed frame: its answers, and how many allocations it asks of each heap.
      ShadowAnswers expected;
      bool served = false;
      const auto allocations =
          AllocationsDuring([&] { served = ComputeCaseAnswers(desc, engine.make, c, expected); });
      ASSERT_TRUE(served);
      for (std::size_t h = 0; h < kFailingHeaps.size(); ++h) {
        const FailingHeap& heap = kFailingHeaps[h];
        int reported = 0;
        for (int k = 0; k < allocations[h]; ++k) {
          SCOPED_TRACE(testing::Message() << engine.name << ", parameter set " << c << ", "
                                          << heap.name << ", allocation " << k);
          const HeldMemory held = HeldNow();
          heap.fail(k);
          ShadowAnswers answers;
          served = ComputeCaseAnswers(desc, engine.make, c, answers);
          heap.fail(-1);
          EXPECT_EQ(HeldNow(), held) << "leaked";
          if (served) {
            EXPECT_EQ(answers.lines, expected.lines);
          } else {
            ++reported;
          }
        }
        // Each heap serves the frame's sample arrays at least, whose failure is reported.
        EXPECT_GT(reported, 0) << engine.name << ", parameter set " << c << ", " << heap.name;
      }
    }
  }
}

}  // namespace
