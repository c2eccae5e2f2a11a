// What a command line may call each light of a scene, as the lab's copied command line names
// them: --set LIGHT.NAME=VALUE must find that light and no other.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "render/light_settings.h"

namespace {

// What a command line may call each light so that --set finds that light and no other: a name
// that an earlier light has, or that holds '=', is given by index, and a light whose index is
// another light's name cannot be given.
TEST(LightSettingTest, EachLightIsCalledSoThatSetFindsIt) {
  Scene scene;
  for (const char* name : {"1", "", "a=b", "x", "x"}) {
    SceneLight light;
    light.name = name;
    scene.lights.push_back(light);
  }
  const std::optional<std::string> expected[] = {"1", std::nullopt, "2", "x", "4"};
  for (std::size_t i = 0; i < scene.lights.size(); ++i)
    EXPECT_EQ(LightSettingId(scene, i), expected[i]) << "light " << i;
}

}  // namespace
