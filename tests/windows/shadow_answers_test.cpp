// The Windows module's shadow answers on the fixed scene equal the Linux module's bit for bit:
// the same scene, parameters and rand sequence (the C runtime's own here, the host stand-in's
// there), traced by the same triangle engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures/shadow_answers.h"
#include "tests/windows/windows_module.h"

namespace {

TEST(ShadowAnswersTest, TheWindowsModuleAnswersAsTheLinuxModuleDoes) {
  std::vector<std::string> expected;
  ASSERT_TRUE(ReadShadowAnswers(AREASHADOWS_ANSWERS, expected))
      << AREASHADOWS_ANSWERS << " is written by the Linux build's tests (make test)";
  WindowsModule module;
  ASSERT_NE(module.Handle(), nullptr) << "error " << GetLastError();
  const ShadowAnswers windows = ComputeShadowAnswers(module.FirstClass(), NewRayEngine);
  EXPECT_GT(windows.kinds.penumbra, 0);
  EXPECT_GT(windows.kinds.coloured, 0);
  ASSERT_EQ(windows.lines.size(), expected.size());
  int differences = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (windows.lines[i] == expected[i]) continue;
    if (++differences <= 10)
      ADD_FAILURE() << "Linux:   " << expected[i] << "\nWindows: " << windows.lines[i];
  }
  EXPECT_EQ(differences, 0) << "of " << expected.size() << " answers";
}

}  // namespace
