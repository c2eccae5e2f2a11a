// What the render's files say besides their pixels: OpenEXR layers named by light and the
// header's attributes as oiiotool shows them, camera matrices that place the scene in the frame,
// the PNG's text chunks, settings that read back as --set options, and files that
// SOURCE_DATE_EPOCH makes reproducible byte for byte.
#include <ImfInputFile.h>
#include <ImfStandardAttributes.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/render/float_images.h"
#include "tests/fixtures/render/render_run.h"

namespace {

using nlohmann::json;

// The size goes to every render through Size(), and the tests reuse it for the frame's aspect
// (32/48) and the PNG's pixel count.
constexpr int kWidth = 48, kHeight = 32;
// The full angle across the frame's width, in degrees: the matrix test takes the tangent of half
// of it to find the right edge.
constexpr float kFov = 50;
// SOURCE_DATE_EPOCH's one billionth second, and its capDate.
const std::string kEpoch = "SOURCE_DATE_EPOCH=1000000000";
const std::string kEpochDate = "2001:09:09 01:46:40";

// TheMatricesPlaceTheSceneInTheFrame repeats this position and target as plain numbers, so a
// change here must be made there too.
json Camera() {
  return {{"position", {0, -60, 40}}, {"target", {0, 0, 0}}, {"fov", kFov}};
}

// A named spot light whose shadow the scene sets, and an unnamed point light.
json TwoLightScene() {
  // The order of the lights matters: the second has no name, so its layer is called light1 after
  // its index, and the tests look for that name or provoke a clash with it.
  return {{"camera", Camera()},
          {"lights",
           {{{"type", "spot"},
             {"name", "key"},
             {"position", {-30, 0, 40}},
             {"target", {0, 0, 0}},
             {"shadow", {{"shadow_Mode", "disc"}, {"shadow_width", 6}}}},
            {{"type", "point"}, {"position", {30, 10, 40}}, {"target", {0, 0, 0}}}}},
          {"objects",
           {{{"type", "plane"}, {"size", {200, 200}}},
            {{"type", "sphere"}, {"radius", 8}, {"transform", {{"translate", {0, 0, 8}}}}}}}};
}

std::string Size() {
  return " --width " + std::to_string(kWidth) + " --height " + std::to_string(kHeight);
}

using Text = std::pair<std::string, std::string>;

// The PNG's text chunks in file order, keyword and text; "iTXt " before the keyword of one in
// PNG's UTF-8 chunk.
std::vector<Text> PngTexts(const std::filesystem::path& path) {
  std::vector<Text> texts;
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  // An unopened file gives an empty list, which the callers' check of the number of texts turns
  // into a failure.
  if (file == nullptr) return texts;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to here with a nonzero value. The block is then
  // skipped, and the clean-up below runs on both paths.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Reads the file through to its end, so text chunks that follow the pixels are found as well
    // as those before them.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_textp text = nullptr;
    const int count = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < count; ++i) {
      const bool international = text[i].compression == PNG_ITXT_COMPRESSION_NONE;
      // libpng keeps the length of an iTXt text in a field of its own and leaves text_length at 0
      // for it.
      const std::size_t length = international ? text[i].itxt_length : text[i].text_length;
      texts.emplace_back((international ? "iTXt " : "") + std::string(text[i].key),
                         std::string(text[i].text, length));
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return texts;
}

class RenderMetadataTest : public testing::Test {
 protected:
  void SetUp() override { WriteText(folder / "two.json", TwoLightScene().dump()); }

  // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on and
  // its later checks may fail as well. The prefix carries an environment setting such as kEpoch.
  void Render(const std::string& options, const std::string& prefix = "") const {
    const ProgramRun run = folder.Run("render " + options + Size(), prefix);
    ASSERT_EQ(run.status, 0) << options << ": " << run.err;
  }

  const RenderFolder folder;
};

TEST_F(RenderMetadataTest, OiiotoolShowsEachLightsLayerAndTheHeader) {
  const std::string info = (folder / "info.txt").string();
  // The output goes to a file so that, if the command fails, the shell's own message can be quoted
  // as the reason for skipping.
  if (std::system(("oiiotool --version >'" + info + "' 2>&1").c_str()) != 0) {
    std::string why = ReadText(info);
    // Drops the trailing newline so that the reason fits inside the parentheses. The cast is
    // needed because isspace is undefined for negative char values.
    while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back())))
      why.pop_back();
    GTEST_SKIP() << "oiiotool cannot run (" << why
                 << "); Debian's openimageio-tools has it, and scripts/install-deps installs it";
  }
  // The # in each name stands for the frame number, so --frames 7 gives shot.7.exr and
  // shadow.7.exr.
  Render("two.json --frames 7 --out shot.#.exr --attenuation shadow.#.exr", kEpoch);
  for (const char* file : {"shot.7.exr", "shadow.7.exr"}) {
    SCOPED_TRACE(file);
    const std::string command =
        "cd '" + folder.path.string() + "' && oiiotool --info -v " + file + " >info.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(info);
    const std::string shown = ReadText(info);
    const std::string layers = "key.R, key.G, key.B, light1.R, light1.G, light1.B";
    // The image holds its own R, G, B ahead of the lights' layers; the attenuation file holds the
    // layers alone.
    const std::string channels = std::string(file) == "shot.7.exr" ? "R, G, B, " + layers : layers;
    // Entries that end in a newline or a closing quote pin the whole value, so an extra channel at
    // the end of the list would fail. The matrices and settings are matched by their beginnings
    // only; the next test checks the matrices' numbers.
    for (const std::string& line : {
             "channel list: " + channels + "\n",
             "software: \"areashadows " + std::string(AREASHADOWS_VERSION) + "\"\n",
             "DateTime: \"" + kEpochDate + "\"\n",
             std::string("utcOffset: 0\n"),
             std::string("frame: 7\n"),
             std::string("worldToCamera: "),
             std::string("worldToNDC: "),
             std::string("areashadows/key/settings: \"shadow_Mode=disc "),
             std::string("areashadows/light1/settings: \"shadow_Mode=rectangle "),
         }) {
      EXPECT_NE(shown.find(line), std::string::npos) << line << " is not in:\n" << shown;
    }
    // The spaces on both sides keep a value such as 60, or a longer setting name with the same
    // ending, from matching.
    EXPECT_NE(shown.find(" shadow_width=6 "), std::string::npos) << shown;
  }
}

// worldToCamera and worldToNDC as OpenEXR's standard attributes define them, transforming row
// vectors: camera space left-handed with the camera at its origin looking along +z, NDC from
// (0, 0) at the display window's top-left corner to (1, 1) at its bottom-right one.
TEST_F(RenderMetadataTest, TheMatricesPlaceTheSceneInTheFrame) {
  json ortho = TwoLightScene();
  // An orthographic camera takes a width in place of the angle; 90 across gives the half width of
  // 45 in the table below.
  ortho["camera"]["type"] = "orthographic";
  ortho["camera"].erase("fov");
  ortho["camera"]["width"] = 90;
  WriteText(folder / "ortho.json", ortho.dump());
  Render("two.json --out perspective.exr");
  Render("ortho.json --out ortho.exr");

  // The camera at (0, -60, 40) looks at the origin: x is right, (0, 0.6, 0.8) up.
  const float distance = std::sqrt(60.0f * 60 + 40 * 40);
  // The view direction is (0, 60, -40) / distance, and up is perpendicular to it: 60 * 40 - 40 *
  // 60 = 0. With distance about 72.11, up is about (0, 0.555, 0.832).
  const Imath::V3f target(0, 0, 0), right(1, 0, 0), up(0, 40 / distance, 60 / distance);
  // About 72.11 * tan(25 degrees) = 33.6 units from the target to the frame's right edge.
  const float halfWidth = distance * std::tan(kFov / 2 * 3.14159265f / 180);
  const float aspect = static_cast<float>(kHeight) / kWidth;
  const struct {
    const char* file;
    float halfWidth;  // of the view at the target
    float depth;      // of the target in camera space
  } cameras[] = {{"perspective.exr", halfWidth, distance}, {"ortho.exr", 45, distance}};
  for (const auto& camera : cameras) {
    SCOPED_TRACE(camera.file);
    const Imf::InputFile file((folder / camera.file).string().c_str());
    const Imath::M44f worldToCamera = Imf::worldToCameraAttribute(file.header()).value();
    const Imath::M44f worldToNdc = Imf::worldToNDCAttribute(file.header()).value();
    // Leaves z out: the camera-space checks test it separately, and for NDC only the place in the
    // frame is tested.
    const auto expectNear = [](const Imath::V3f& actual, float x, float y, const char* what) {
      EXPECT_NEAR(actual.x, x, 1e-4f) << what;
      EXPECT_NEAR(actual.y, y, 1e-4f) << what;
    };
    const Imath::V3f position(0, -60, 40);
    Imath::V3f p;
    // multVecMatrix divides by the resulting w, which is what lets the same calls serve the
    // perspective and the orthographic matrix.
    worldToCamera.multVecMatrix(position, p);
    EXPECT_NEAR(p.length(), 0, 1e-4f) << "the camera's position";
    worldToCamera.multVecMatrix(target, p);
    expectNear(p, 0, 0, "the target");
    EXPECT_NEAR(p.z, camera.depth, 1e-4f) << "the target lies ahead";
    // One unit right and one up from the camera must land on (1, 1, 0), which fixes the direction
    // of both axes and the scale.
    worldToCamera.multVecMatrix(position + right + up, p);
    expectNear(p, 1, 1, "right and up");
    EXPECT_NEAR(p.z, 0, 1e-4f) << "right and up";

    worldToNdc.multVecMatrix(target, p);
    expectNear(p, 0.5f, 0.5f, "the target");
    worldToNdc.multVecMatrix(target + right * camera.halfWidth, p);
    expectNear(p, 1, 0.5f, "the right edge");
    // NDC y grows downwards, so moving up in the world leads to 0. Half the height is the half
    // width times 2/3, 30 units for the orthographic camera.
    worldToNdc.multVecMatrix(target - right * camera.halfWidth + up * camera.halfWidth * aspect, p);
    expectNear(p, 0, 0, "the top-left corner");
  }
}

// The settings that a file records give its pixels again as --set options, the PNG's among
// them; a name beyond ASCII goes as UTF-8 text.
TEST_F(RenderMetadataTest, ThePngsTextHoldsTheSoftwareAndSettingsThatRenderItAgain) {
  // The escape \xbc ends at the s because s is not a hex digit; a following letter from a to f
  // would be taken into it.
  const std::string name = "Schl\xc3\xbcssel";
  json scene = TwoLightScene();
  // With a single light, the file should hold exactly two texts: the software and that light's
  // settings.
  scene["lights"] = {scene["lights"][0]};
  scene["lights"][0]["name"] = name;
  // A value of three parts shows that a list is recorded in the comma-separated form that --set
  // reads.
  scene["lights"][0]["shadow"]["aa_threshold"] = {0.2, 0.1, 0.05};
  WriteText(folder / "one.json", scene.dump());
  Render("one.json --out scene.png");
  const auto texts = PngTexts(folder / "scene.png");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], Text("Software", "areashadows " + std::string(AREASHADOWS_VERSION)));
  EXPECT_EQ(texts[1].first, "iTXt Comment");
  const std::string prefix = name + ": ";
  // This has to stop the test on failure, since the substr below throws if the text is shorter
  // than the prefix.
  ASSERT_EQ(texts[1].second.substr(0, prefix.size()), prefix);
  const std::string settings = texts[1].second.substr(prefix.size());
  EXPECT_EQ(settings.rfind("shadow_Mode=disc ", 0), 0u) << settings;
  EXPECT_NE(settings.find(" shadow_width=6 "), std::string::npos) << settings;
  EXPECT_NE(settings.find(" aa_threshold=0.2,0.1,0.05 "), std::string::npos) << settings;

  // With its shadow erased, the light can get the settings only from the options below. The ASCII
  // name moves the text from iTXt to a plain chunk.
  scene["lights"][0].erase("shadow");
  scene["lights"][0]["name"] = "plain";
  WriteText(folder / "bare.json", scene.dump());
  std::string sets;
  // Settings are separated by spaces, so "shadow_Mode=disc shadow_width=6" becomes " --set
  // shadow_Mode=disc --set shadow_width=6".
  std::istringstream words(settings);
  for (std::string word; words >> word;)
    sets += " --set " + word;
  Render("bare.json --out again.png" + sets);
  const auto again = PngTexts(folder / "again.png");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1], Text("Comment", "plain: " + settings));
  const ColourImage first = ReadPng(folder / "scene.png");
  const ColourImage second = ReadPng(folder / "again.png");
  // Both sizes are asserted before the loop, which indexes the two images together and expects
  // exactly equal values.
  ASSERT_EQ(first.pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
  ASSERT_EQ(second.pixels.size(), first.pixels.size());
  for (std::size_t i = 0; i < first.pixels.size(); ++i) {
    ASSERT_EQ(first.pixels[i].r, second.pixels[i].r) << "pixel " << i;
    ASSERT_EQ(first.pixels[i].g, second.pixels[i].g) << "pixel " << i;
    ASSERT_EQ(first.pixels[i].b, second.pixels[i].b) << "pixel " << i;
  }
}

TEST_F(RenderMetadataTest, SourceDateEpochMakesTheFilesReproducible) {
  // The two runs differ only in their output names, so the comparison would also catch a file name
  // that found its way into a file.
  for (const char* run : {"first", "second"}) {
    Render("two.json --out " + std::string(run) + ".exr --attenuation " + run + "-shadow.exr",
           kEpoch);
    Render("two.json --out " + std::string(run) + ".png", kEpoch);
  }
  for (const char* file : {".exr", "-shadow.exr", ".png"}) {
    const std::string first = ReadText(folder / ("first" + std::string(file)));
    // Two empty strings would compare equal and hide a missing result.
    EXPECT_FALSE(first.empty()) << file;
    EXPECT_EQ(first, ReadText(folder / ("second" + std::string(file)))) << file;
  }
  EXPECT_EQ(Imf::capDateAttribute(Imf::InputFile((folder / "first.exr").string().c_str()).header())
                .value(),
            kEpochDate);

  // Without it, the time of the render.
  Render("two.json --out now.exr");
  const std::string now =
      Imf::capDateAttribute(Imf::InputFile((folder / "now.exr").string().c_str()).header()).value();
  // The time of the render cannot be known beforehand, so only its form is checked, and that it is
  // not the fixed date.
  EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}:\d\d:\d\d \d\d:\d\d:\d\d)"))) << now;
  EXPECT_NE(now, kEpochDate);
}

TEST_F(RenderMetadataTest, RefusesWhatTheFilesCannotHoldWithNothingWritten) {
  // Begins with the quote that closes the refused value. The upper limit is the last second of the
  // year 9999, the last that a four-digit year can show.
  const std::string range = "' is not a whole number of seconds since 1970 from 0 to 253402300799";
  json clash = TwoLightScene();
  // The first light takes the very name that the second gets from its index.
  clash["lights"][0]["name"] = "light1";
  WriteText(folder / "clash.json", clash.dump());
  json longName = TwoLightScene();
  // One byte over the limit of 234 that the message states.
  longName["lights"][0]["name"] = std::string(235, 'k');
  WriteText(folder / "long.json", longName.dump());
  json nulName = TwoLightScene();
  // The explicit length keeps all three bytes; a string made from the literal alone would end at
  // the NUL.
  nulName["lights"][0]["name"] = std::string("a\0b", 3);
  WriteText(folder / "nul.json", nulName.dump());
  // An empty prefix leaves the variable alone, whereas "SOURCE_DATE_EPOCH=" sets it to an empty
  // value, which is refused like any other that is not a number.
  const struct {
    std::string prefix, options, message;
  } cases[] = {
      {"SOURCE_DATE_EPOCH=soon", "two.json --out a.exr", "SOURCE_DATE_EPOCH: 'soon" + range},
      {"SOURCE_DATE_EPOCH=", "two.json --out a.png", "SOURCE_DATE_EPOCH: '" + range},
      {"SOURCE_DATE_EPOCH=-1", "two.json --out a.exr", "SOURCE_DATE_EPOCH: '-1" + range},
      {"SOURCE_DATE_EPOCH=1.5", "two.json --out a.exr", "SOURCE_DATE_EPOCH: '1.5" + range},
      {"SOURCE_DATE_EPOCH=253402300800", "two.json --out a.exr",
       "SOURCE_DATE_EPOCH: '253402300800" + range},
      {"", "clash.json --out a.exr",
       "--out: a.exr: lights[0] and lights[1] would both be the layer 'light1'; give them names "
       "of their own"},
      {"", "clash.json --out a.png --attenuation s.exr",
       "--attenuation: s.exr: lights[0] and lights[1] would both be the layer 'light1'; give them "
       "names of their own"},
      // OpenEXR would cut the names: at 255 bytes, and at a NUL.
      {"", "long.json --out a.exr",
       "--out: a.exr: lights[0]'s name is longer than the 234 bytes that an OpenEXR layer's name "
       "may have"},
      {"", "nul.json --out a.png", "nul.json: lights[0].name: must not hold a NUL character"},
  };
  // The files are listed after each case, so output left by a refused render shows up at the case
  // that wrote it. The successful render must stay after the loop, because its files would upset
  // that list.
  for (const auto& c : cases) {
    const ProgramRun run = folder.Run("render " + c.options + Size(), c.prefix);
    EXPECT_EQ(run.status, 2) << c.prefix << ' ' << c.options;
    EXPECT_EQ(run.err, "areashadows: " + c.message + "\n") << c.prefix << ' ' << c.options;
    EXPECT_EQ(folder.Files(),
              (std::vector<std::string>{"clash.json", "long.json", "nul.json", "two.json"}));
  }
  // Its pixels alone, a PNG's and PFM's, need no layers.
  Render("clash.json --out a.png --attenuation s.pfm");
}

}  // namespace
