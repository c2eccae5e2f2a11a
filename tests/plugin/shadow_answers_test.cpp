// The module's shadow answers on the fixed scene of tests/fixtures/shadow_answers.h, traced by the
// triangle engine: written to the build tree, where the Windows test host compares its module's
// answers with them bit for bit.
#include <gtest/gtest.h>

#include <string>

#include "render/plugin_module.h"
#include "tests/fixtures/sha256.h"
#include "tests/fixtures/shadow_answers.h"
#include "tracer/triangle_engine.h"

namespace {

TEST(ShadowAnswersTest, TheFixedSceneIsAnsweredAlikeOnEveryThreadAndWritten) {
  PluginModule module(AREASHADOWS_MODULE);
  const ShadowAnswers answers = ComputeShadowAnswers(module.LibClassDesc(0), NewTriangleEngine);
  ASSERT_EQ(answers.lines.size(), 12u * 64u * 2u);
  EXPECT_GT(answers.kinds.lit, 0);
  EXPECT_GT(answers.kinds.shadowed, 0);
  EXPECT_GT(answers.kinds.penumbra, 0);
  EXPECT_GT(answers.kinds.coloured, 0);
  // A new thread's rand starts where this one's did.
  EXPECT_EQ(ComputeShadowAnswers(module.LibClassDesc(0), NewTriangleEngine).lines, answers.lines);
  ASSERT_TRUE(WriteShadowAnswers(AREASHADOWS_ANSWERS, answers.lines)) << AREASHADOWS_ANSWERS;
}

// The digest of the answers file as written above: a change of any answer's bits is seen here
// and has to be made on purpose, with a new digest.
TEST(ShadowAnswersTest, TheAnswersKeepTheirBits) {
  PluginModule module(AREASHADOWS_MODULE);
  std::string file;
  for (const std::string& line :
       ComputeShadowAnswers(module.LibClassDesc(0), NewTriangleEngine).lines)
    file += line + '\n';
  EXPECT_EQ(Sha256Hex(file), "8a3060787967a0cbfa8c8ffa722234bf884fdbc1dd8a81d9dba2d377e5d43560");
}

// The Embree engine meets the same faces: the scene's one tinted pane leaves no product whose
// order could differ.
TEST(ShadowAnswersTest, TheEmbreeEngineGivesTheSameAnswers) {
  PluginModule module(AREASHADOWS_MODULE);
  EXPECT_EQ(ComputeShadowAnswers(module.LibClassDesc(0), NewRayEngine).lines,
            ComputeShadowAnswers(module.LibClassDesc(0), NewTriangleEngine).lines);
}

}  // namespace
