// The shadow lab's request handler on the default scene: a change made while a render runs
// overtakes it, and the next render is of the change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "image/image_files.h"
#include "lab/lab_requests.h"
#include "lab/lab_session.h"
#include "render/plugin_module.h"
#include "render/render_scene.h"
#include "render/view_scene.h"
#include "scene/default_scene.h"

namespace {

class LabRequestsTest : public testing::Test {
 protected:
  LabResponse Render(int version, const char* size) {
    return handler.Handle(
        {"GET", "/render", {{"version", std::to_string(version)}, {"size", size}}});
  }

  PluginModule module{AREASHADOWS_MODULE};
  ClassDesc2& classDesc = *module.AreaShadowClassDesc();
  LabSession session{module, classDesc, DefaultScene(), kDefaultSceneJson, "the default scene"};
  // Large enough on one thread that the change comes while the render runs.
  LabHandler handler{classDesc, session, {.width = 1280, .height = 720, .threads = 1}};
};

TEST_F(LabRequestsTest, AChangeOvertakesTheRenderInFlightAndTheNextRenderIsOfIt) {
  std::future<LabResponse> inFlight =
      std::async(std::launch::async, [this] { return Render(0, "full"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(
      handler.Handle({"POST", "/set", {{"light", "0"}, {"name", "pass1"}, {"value", "3"}}}).status,
      200);
  EXPECT_EQ(inFlight.get().status, 409);
  EXPECT_EQ(Render(0, "preview").status, 409) << "an older version";
  EXPECT_EQ(Render(2, "preview").status, 400) << "a version not made yet";
  const LabResponse preview = Render(1, "preview");
  EXPECT_EQ(preview.status, 200) << preview.body;
  EXPECT_EQ(preview.contentType, "image/png");
}

// Small enough to render at once, on threads enough that several workers finish tiles and
// strips, with a last strip of fewer rows than the others.
TEST_F(LabRequestsTest, EachPictureIsThePngOfTheSameRenderWrittenWhole) {
  constexpr LabRenderSize kSize{.width = 200, .height = 100, .threads = 4};
  LabHandler small{classDesc, session, kSize};
  const EmbreeDevice device;
  for (const char* size : {"full", "preview"}) {
    const LabResponse response =
        small.Handle({"GET", "/render", {{"version", "0"}, {"size", size}}});
    ASSERT_EQ(response.status, 200) << response.body;
    RenderOptions options;
    options.width = size == std::string("full") ? kSize.width : kSize.width / 2;
    options.height = size == std::string("full") ? kSize.height : kSize.height / 2;
    options.threads = kSize.threads;
    const RenderResult whole =
        RenderScene(classDesc, device, DefaultScene(), "the default scene", {}, options);
    const SrgbImage picture = ToSrgb(options.width, options.height, whole.image.colour);
    char* data = nullptr;
    std::size_t length = 0;
    std::FILE* memory = open_memstream(&data, &length);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(PngFile("", picture).write(memory), "");
    std::fclose(memory);
    const std::string expected(data, length);
    std::free(data);
    EXPECT_EQ(response.body, expected) << size;
  }
}

TEST_F(LabRequestsTest, AfterStopNoRenderRuns) {
  handler.Stop();
  EXPECT_EQ(Render(0, "preview").status, 409);
}

}  // namespace
