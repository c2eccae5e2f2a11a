/*
 * Drives one shadow generator against a scripted ray engine and checks which ray call is chosen,
 * how many rays it traces and what each ray carries. A test sets parameters on `type`, builds a
 * generator from them, then changes the scene and queries either directly or through a sampler
 * constructed in `memory`. The engine answers from `script` first and then from `answerFor`, and
 * logs the rays in `engine().rays`, whose size and flags reveal the path taken. Parameters have to
 * be set before Generator() is called, and the ray log is shared by the whole test, so loops clear
 * it before each measured query.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/host_heap.h"
#include "tests/fixtures/point_checks.h"
#include "tests/fixtures/updated_generator.h"

namespace {

constexpr RayAnswer kBlocked{1};
constexpr RayAnswer kClear{0};
// SampleShadow puts this question to the shading context; an answer of 1 brings one extra ray,
// which is then reported with kRayContribution.
constexpr int kQueryExtraRay = 0x3001;
constexpr int kRayContribution = 0x4000;

// A shading context that also reads the float that ShadeCommand(0x4000, ...) points to, while
// it is still alive.
class ContributionShadeContext : public ScriptedShadeContext {
 public:
  std::intptr_t ShadeCommand(int code, std::intptr_t a1, std::intptr_t a2,
                             std::intptr_t a3) override {
    // The argument is a pointer carried as an integer, so the float is copied out now. A null
    // argument adds nothing, which makes the later comparison with a one-element list fail.
    if (code == kRayContribution && a1 != 0) contributions.push_back(*reinterpret_cast<float*>(a1));
    // Forwarding keeps the command log and the scripted answers working, both of which the tests
    // depend on.
    return ScriptedShadeContext::ShadeCommand(code, a1, a2, a3);
  }
  std::vector<float> contributions;
};

// The renderer's memory for one sampler.
struct SamplerMemory {
  // The sampler is constructed in place here, so the bytes need its alignment and must hold at
  // least what SamplerSize() reports.
  alignas(8) unsigned char bytes[kSamplerSize];
};

// The update sees no render items (`globals`); the queries see `frame`.
class ShadowQueryTest : public UpdatedGeneratorTest<ContributionShadeContext> {
 protected:
  ShadowQueryTest() {
    sc.renderGlobals = &frame;
    sc.faceIndex = 1;
    // Face 1 is the shaded face and is given the id 7, so reading 7 back shows that the look-up
    // went through sc.faceIndex.
    faces[1].materialId = 7;
    mesh.faces = faces;
    mesh.numFaces = 3;
    item.mesh = &mesh;
    frame.items = {&item};
    // Rectangle with 4 corners in the first pass and 12 second-pass samples, no jitter.
    type.SetMain(kPass1Param, 1);
    type.SetMain(kPass2Param, 3);
    type.SetMain(kJitterAmountParam, 0.0f);
  }

  void SetMode(int mode, int transparent) {
    type.SetMain(kShadowModeParam, mode);
    type.SetOptimization(kShadowTransparentParam, transparent);
  }

  // Each call builds over the same bytes, so a sampler from an earlier call must not be used after
  // the next one. A null result passes through the cast unchanged.
  VantorShadowGen::Sampler* MakeSampler(VantorShadowGen& generator, bool antialias) {
    return static_cast<VantorShadowGen::Sampler*>(
        generator.InitializeSampler(memory.bytes, sc, antialias));
  }
  // Unlike SampleShadow, this entry takes no light point; its single ray is expected to start at
  // desc.position. The colour is both input and output, so callers need a fresh one for each
  // measurement.
  float Query(VantorShadowGen& generator, Color& colour) {
    return generator.ShadowQuery(sc, Point3(0, 0, 1), colour);
  }
  FakeRenderGlobals frame;
  FakeNode node;
  FakeRenderItem item{&node, 1};
  Mesh mesh;
  Face faces[3] = {};
  ContributionShadeContext sc;
  SamplerMemory memory;
};

// The expected outcome of a dispatch. One ray or pass1Count rays separates single from area, and
// the ray's `filtered` flag separates opaque from the other two.
enum class Call { kSingleOpaque, kSingleFiltered, kAreaOpaque, kAreaTransparent };

// Every row of the dispatch, through the direct query and both kinds of sampler; a sampler built
// without antialiasing always takes the single ray, from the point it is handed.
TEST_F(ShadowQueryTest, DispatchPicksTheSingleRayOrTheAreaSampling) {
  struct Case {
    int transparent;
    int mode;
    Call call;
  };
  // Mode -1 is the row where the halves differ: opaque samples the area, while transparent falls
  // back to one filtered ray. Mode 0 takes a single ray in both halves.
  const Case cases[] = {
      {0, -1, Call::kAreaOpaque},     {0, 0, Call::kSingleOpaque},
      {0, 1, Call::kAreaOpaque},      {0, 2, Call::kAreaOpaque},
      {0, 3, Call::kAreaOpaque},      {0, 4, Call::kAreaOpaque},
      {1, -1, Call::kSingleFiltered}, {1, 0, Call::kSingleFiltered},
      {1, 1, Call::kAreaTransparent}, {1, 2, Call::kAreaTransparent},
      {1, 3, Call::kAreaTransparent}, {1, 4, Call::kAreaTransparent},
  };
  // Samplers are handed this point instead of desc.position, so the origin check below follows the
  // argument rather than the light's own position.
  const Point3 samplerLightPoint(3, 9, 6);
  type.SetMain(kPass1Param, 2);  // more than one first-pass sample in every mode
  for (const Case& c : cases) {
    SetMode(c.mode, c.transparent);
    auto generator = Generator();
    ASSERT_EQ(generator->mode, c.mode);
    // With only one first-pass sample an area call would trace a single ray, and the count could
    // not tell it from a single-ray call.
    ASSERT_GT(generator->pass1Count, 1);
    const Call single = c.transparent ? Call::kSingleFiltered : Call::kSingleOpaque;
    enum class Entry { kQuery, kAntialiasedSampler, kPlainSampler };
    for (Entry entry : {Entry::kQuery, Entry::kAntialiasedSampler, Entry::kPlainSampler}) {
      SCOPED_TRACE(testing::Message() << "transparent " << c.transparent << ", mode " << c.mode
                                      << ", entry " << static_cast<int>(entry));
      // The plain sampler ignores the mode but still honours transparency, so its expected call
      // comes from `single`.
      const Call call = entry == Entry::kPlainSampler ? single : c.call;
      const Point3 lightPoint = entry == Entry::kQuery ? desc.position : samplerLightPoint;
      engine().rays.clear();
      Color colour(1, 1, 1);
      float attenuation;
      if (entry == Entry::kQuery) {
        attenuation = Query(*generator, colour);
      } else {
        VantorShadowGen::Sampler* sampler =
            MakeSampler(*generator, entry == Entry::kAntialiasedSampler);
        ASSERT_NE(sampler, nullptr);
        attenuation = sampler->SampleShadow(sc, lightPoint, Point3(0, 0, 1), colour);
      }
      EXPECT_EQ(attenuation, 1.0f);
      const bool isSingle = call == Call::kSingleOpaque || call == Call::kSingleFiltered;
      // Nothing is scripted and the rays come back clear, so the first pass agrees with itself, no
      // second pass starts and an area call stops at exactly pass1Count rays.
      ASSERT_EQ(engine().rays.size(),
                isSingle ? 1u : static_cast<std::size_t>(generator->pass1Count));
      EXPECT_EQ(engine().rays[0].filtered,
                call == Call::kSingleFiltered || call == Call::kAreaTransparent);
      // Area rays start at sample positions on the light, so only the single ray can be compared
      // with the light point.
      if (isSingle) ExpectNear(engine().rays[0].ray.origin, lightPoint, "single origin");
    }
  }
}

// The second pass is left out where the renderer already supersamples the material or the point
// is seen in a reflection; a first pass that disagrees shows which.
TEST_F(ShadowQueryTest, SecondPassIsSuppressedWhereTheRendererAntialiases) {
  enum class Services { kNone, kWithout, kNo, kYes };
  enum class Scene { kItem, kNoGlobals, kNullItem, kNoMesh, kNoFaces };
  // The defaults describe a supersampled material on a valid instance and face with material
  // suppression on. Each row states only its departures from that, and `suppressed` has to be set
  // where no second pass is expected.
  struct Case {
    const char* name;
    int flags = materialSupersampled;
    int suppressMat = 1;
    int suppressRefl = 0;
    int instance = 0;
    int face = 1;
    Services services = Services::kNone;
    Scene scene = Scene::kItem;
    int reflectionLevel = 0;
    bool suppressed = false;
  };
  constexpr int both = materialSupersampled | supersampleConditional;
  // A conditional material suppresses only when it is also supersampled and the services answer
  // that the condition holds. Any broken link on the way to the material, such as instance 1 with
  // one item or face 3 with three faces, counts as not suppressed. The reflection test stands
  // alone: it still suppresses with instance -1.
  const Case cases[] = {
      {.name = "supersampled", .suppressed = true},
      {.name = "suppression off", .suppressMat = 0},
      {.name = "not supersampled", .flags = 0},
      {.name = "conditional alone", .flags = supersampleConditional, .services = Services::kYes},
      {.name = "conditional, no services", .flags = both},
      {.name = "conditional, no interface", .flags = both, .services = Services::kWithout},
      {.name = "conditional, does not hold", .flags = both, .services = Services::kNo},
      {.name = "conditional, holds", .flags = both, .services = Services::kYes, .suppressed = true},
      {.name = "negative instance", .instance = -1},
      {.name = "instance past the last", .instance = 1},
      {.name = "no render globals", .scene = Scene::kNoGlobals},
      {.name = "missing item", .scene = Scene::kNullItem},
      {.name = "no mesh", .scene = Scene::kNoMesh},
      {.name = "mesh without faces", .scene = Scene::kNoFaces},
      {.name = "negative face", .face = -1},
      {.name = "face past the last", .face = 3},
      {.name = "reflection",
       .flags = 0,
       .suppressRefl = 1,
       .reflectionLevel = 1,
       .suppressed = true},
      {.name = "deep reflection",
       .flags = 0,
       .suppressRefl = 1,
       .reflectionLevel = 2,
       .suppressed = true},
      {.name = "direct view", .flags = 0, .suppressRefl = 1},
      {.name = "reflection, suppression off", .flags = 0, .reflectionLevel = 1},
      {.name = "reflection without material test",
       .suppressMat = 0,
       .suppressRefl = 1,
       .instance = -1,
       .reflectionLevel = 1,
       .suppressed = true},
  };
  FakeServices services;
  for (int transparent : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", transparent " << transparent);
      SetMode(RectangleLight, transparent);
      type.SetOptimization(kSuppressMatAAParam, c.suppressMat);
      type.SetOptimization(kSuppressReflAAParam, c.suppressRefl);
      // The suppression switches go in before the build; the scene below is changed after it, so
      // these rows also show that materials, globals and reflection level are read at query time.
      auto generator = Generator();
      // Every scene field is written for each row because the fixture objects are shared; a null
      // mesh or a bad index would otherwise carry over into the next row.
      item.materialFlags = c.flags;
      item.mesh = c.scene == Scene::kNoMesh ? nullptr : &mesh;
      mesh.faces = c.scene == Scene::kNoFaces ? nullptr : faces;
      frame.items = {c.scene == Scene::kNullItem ? nullptr : &item};
      frame.services = c.services == Services::kNone ? nullptr : &services;
      services.offersCondition = c.services != Services::kWithout;
      services.condition = c.services == Services::kYes ? 1 : 0;
      sc.renderGlobals = c.scene == Scene::kNoGlobals ? nullptr : &frame;
      sc.instanceIndex = c.instance;
      sc.faceIndex = c.face;
      sc.reflectionLevel = c.reflectionLevel;

      engine().rays.clear();
      // Only the first of the four corner rays is blocked and the other three are clear, so the
      // first pass disagrees and asks for the second.
      engine().script = {RayAnswer{1, Color(0, 0, 0)}};
      Color colour(1, 1, 1);
      Query(*generator, colour);
      // Four corners plus 12 second-pass samples make 16 rays; with suppression only the four
      // corners remain.
      EXPECT_EQ(engine().rays.size(), c.suppressed ? 4u : 16u);
    }
  }
}

// The material test reads the shaded face's material id, and only for the area calls.
TEST_F(ShadowQueryTest, MaterialFlagsAreAskedForTheShadedFaceOfAnAreaQuery) {
  SetMode(Simple, 0);
  auto generator = Generator();
  Color colour(1, 1, 1);
  Query(*generator, colour);
  // The item still holds -1 because a single-ray query does not ask for material flags. This check
  // has to come before the area query, which overwrites the recorded face.
  EXPECT_EQ(item.lastFace, -1);
  SetMode(BoxLight, 0);
  generator = Generator();
  Query(*generator, colour);
  EXPECT_EQ(item.lastMaterialId, 7);
  EXPECT_EQ(item.lastFace, 1);
}

TEST_F(ShadowQueryTest, DisabledEngineAnswersFullyLitAndBuildsNoSampler) {
  SetMode(Simple, 1);
  auto generator = Generator();
  // Any traced ray would be blocked and black, so the answer 1.0 below can only come from skipping
  // the trace.
  engine().answerFor = [](const TracedRay&) { return RayAnswer{1, Color(0, 0, 0)}; };
  engine().queryEnabled = 0;
  Color colour(0.2f, 0.4f, 0.8f);
  EXPECT_EQ(Query(*generator, colour), 1.0f);
  EXPECT_EQ(colour, Color(0.2f, 0.4f, 0.8f));
  EXPECT_EQ(generator->InitializeSampler(memory.bytes, sc, true), nullptr);
  EXPECT_TRUE(engine().rays.empty());
  EXPECT_EQ(engine().beginShadowQueryCalls, 0);
  // The disabled path returns before the extra-ray question, so the context receives no command at
  // all.
  EXPECT_TRUE(sc.commands.empty());

  // Enabled, null memory makes no sampler, but the engine has been readied by then.
  engine().queryEnabled = 1;
  EXPECT_EQ(generator->InitializeSampler(nullptr, sc, true), nullptr);
  EXPECT_EQ(engine().beginShadowQueryCalls, 1);
}

TEST_F(ShadowQueryTest, EngineIsReadiedOncePerQueryAndOncePerSampler) {
  auto generator = Generator();
  Color colour(1, 1, 1);
  for (int i = 0; i < 3; ++i)
    Query(*generator, colour);
  EXPECT_EQ(engine().beginShadowQueryCalls, 3);
  VantorShadowGen::Sampler* sampler = MakeSampler(*generator, true);
  for (int i = 0; i < 5; ++i)
    sampler->SampleShadow(sc, desc.position, Point3(0, 0, 1), colour);
  // Building the sampler adds the fourth call and its five samples add none, so samples rely on
  // the readying done when the sampler was initialized.
  EXPECT_EQ(engine().beginShadowQueryCalls, 4);
}

TEST_F(ShadowQueryTest, PacketCarriesTheShadedFaceAndTheRules) {
  SetMode(Simple, 0);
  type.SetOptimization(kCoplanarThresholdParam, 0.75f);
  // Neither index exists in the one-item, three-face scene. Simple mode does no material look-up,
  // so the values only travel into the packet.
  sc.instanceIndex = 4;
  sc.faceIndex = 9;
  for (int twoSided : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "two-sided " << twoSided);
    type.SetMain(kTwoSidedShadowsParam, twoSided);
    auto generator = Generator();
    engine().rays.clear();
    Color colour(1, 1, 1);
    Query(*generator, colour);
    VantorShadowGen::Sampler* sampler = MakeSampler(*generator, true);
    ASSERT_EQ(static_cast<void*>(sampler), static_cast<void*>(memory.bytes));
    sampler->SampleShadow(sc, desc.position, Point3(0, 0, 1), colour);
    ASSERT_EQ(engine().rays.size(), 2u);
    // One ray came from the direct query and one from the sampler; both entries have to fill the
    // packet alike.
    for (const TracedRay& ray : engine().rays) {
      EXPECT_EQ(ray.rayKind, 1);
      EXPECT_EQ(ray.castersOnly, 1);
      EXPECT_EQ(ray.instanceIndex, 4);
      EXPECT_EQ(ray.faceIndex, 9);
      EXPECT_EQ(ray.coplanarLimit, 0.75f);
      EXPECT_EQ(ray.twoSidedFlag, twoSided);
    }
    // The sampler keeps a plain pointer to its generator, so the generator must outlive it.
    EXPECT_EQ(sampler->generator, generator.get());
    // The packet points into the sampler that contains it, so copying the sampler's bytes
    // elsewhere would leave this pointer aimed at the old place.
    EXPECT_EQ(sampler->packet.info, &sampler->info);
    EXPECT_EQ(sampler->packet.shadeContext, &sc);
    EXPECT_EQ(sampler->packet.list, nullptr);
    EXPECT_EQ(sampler->info.hitDistance, 1e14f);
    EXPECT_EQ(sampler->info.hitId, -1);
  }
  auto generator = Generator();
  EXPECT_EQ(generator->SamplerSize(), 264);
  EXPECT_EQ(MakeSampler(*generator, true)->queryMode, Simple);
  type.SetMain(kShadowModeParam, static_cast<int>(SphereLight));
  generator = Generator();
  EXPECT_EQ(MakeSampler(*generator, true)->queryMode, SphereLight);
  // Without antialiasing the sampler's own mode becomes Simple even though its generator is set to
  // SphereLight; this is how the plain sampler ends up with a single ray.
  EXPECT_EQ(MakeSampler(*generator, false)->queryMode, Simple);
}

// The single ray runs from the light point to the shaded point and stops rayBias short of it.
TEST_F(ShadowQueryTest, SingleRayAnswers) {
  struct Case {
    const char* name;
    int transparent;
    RayAnswer answer;
    float expected;
    Color colourScale;  // of an incoming colour
  };
  // A filtered hit splits into a brightness and a tint. For (0.5, 1, 1) the attenuation is the
  // average, 2.5 / 3 = 0.833333, and the colour is scaled by each channel over that average: 0.5 /
  // 0.833333 = 0.6 and 1 / 0.833333 = 1.2. Multiplied back, they give the original filter. A black
  // filter averages to 0, where no such division is possible, so the colour stays as it came.
  const Case cases[] = {
      {"opaque, clear", 0, kClear, 1.0f, Color(1, 1, 1)},
      {"opaque, blocked", 0, kBlocked, 0.0f, Color(1, 1, 1)},
      {"filtered, nothing met", 1, kClear, 1.0f, Color(1, 1, 1)},
      {"filtered, opaque", 1, RayAnswer{1, Color(0, 0, 0)}, 0.0f, Color(1, 1, 1)},
      {"filtered, cyan-ish", 1, RayAnswer{1, Color(0.5f, 1, 1)}, 0.833333f,
       Color(0.6f, 1.2f, 1.2f)},
  };
  type.SetMain(kRayBiasParam, 0.25f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMode(Simple, c.transparent);
    auto generator = Generator();
    engine().rays.clear();
    engine().script = {c.answer};
    const Color incoming(0.2f, 0.4f, 0.8f);
    Color colour = incoming;
    EXPECT_NEAR(Query(*generator, colour), c.expected, 1e-6f);
    EXPECT_NEAR(colour.r, incoming.r * c.colourScale.r, 1e-6f);
    EXPECT_NEAR(colour.g, incoming.g * c.colourScale.g, 1e-6f);
    EXPECT_NEAR(colour.b, incoming.b * c.colourScale.b, 1e-6f);
    ASSERT_EQ(engine().rays.size(), 1u);
    const TracedRay& ray = engine().rays[0];
    EXPECT_EQ(ray.filtered, c.transparent != 0);
    EXPECT_EQ(ray.flags, 1);
    // Exact equality holds because the light point is used as given, with no trip through another
    // space.
    EXPECT_EQ(ray.ray.origin, desc.position);
    EXPECT_EQ(ray.packetOrigin, desc.position);
    ExpectNear(ray.ray.direction, Normalize(sc.point - desc.position), "direction");
    EXPECT_EQ(ray.packetDirection, ray.ray.direction);
    EXPECT_NEAR(ray.segmentLength, Length(sc.point - desc.position), kNearTolerance);
    // The limit is compared exactly with the recorded length less the bias, so it has to be
    // derived from that same length and not measured again.
    EXPECT_EQ(ray.limitDistance, ray.segmentLength - 0.25f);
  }
}

// A parallel light's single ray starts on the light-space plane at the light point's z, straight
// above the shaded point, and runs along the light's direction.
TEST_F(ShadowQueryTest, ParallelLightSingleRayStartsOnTheLightPlane) {
  const Matrix3 lightToCam = kLightToWorld * kWorldToCam;
  // The light shines along its negative z axis, so that axis is taken to camera space and negated.
  const Point3 down = -Normalize(VectorTransform(Point3(0, 0, 1), lightToCam));
  SetMode(Simple, 0);
  auto generator = Generator(kParallelLightFlag);
  ExpectNear(generator->lightDirection, down, "light direction");
  for (const Point3& point : {Point3(0.5f, 20, 4.5f), Point3(-40, 13, 9)}) {
    sc.point = point;
    // Points multiply matrices from the left here, so the inverse brings the shaded point into
    // light space, where the plane is a constant z.
    const Point3 lightSpacePoint = point * Inverse(lightToCam);
    struct Entry {
      bool sampler;
      float planeZ;
    };
    // The direct query uses the plane z = 0. The sampler uses the z of the point it is handed,
    // here 2, and the 7 and -3 passed as x and y must not affect the origin.
    for (const Entry& entry : {Entry{false, 0.0f}, Entry{true, 2.0f}}) {
      SCOPED_TRACE(testing::Message() << "point x " << point.x << ", plane z " << entry.planeZ);
      engine().rays.clear();
      Color colour(1, 1, 1);
      if (entry.sampler) {
        MakeSampler(*generator, true)
            ->SampleShadow(sc, Point3(7, -3, entry.planeZ), Point3(0, 0, 1), colour);
      } else {
        Query(*generator, colour);
      }
      ASSERT_EQ(engine().rays.size(), 1u);
      const TracedRay& ray = engine().rays[0];
      ExpectNear(ray.ray.origin,
                 Point3(lightSpacePoint.x, lightSpacePoint.y, entry.planeZ) * lightToCam, "origin");
      EXPECT_EQ(ray.ray.direction, generator->lightDirection);
      // The ray runs along the light's z axis, so its length is the difference in z: from plane 2
      // to a point at z = -10 it would be 12.
      EXPECT_NEAR(ray.segmentLength, entry.planeZ - lightSpacePoint.z, kNearTolerance);
      ExpectNear(ray.ray.origin + ray.ray.direction * ray.segmentLength, point, "end");
    }
  }
}

// When the renderer asks for it, the single opaque ray is traced once more after the chosen
// call; the query still answers with the chosen call's value, and the packet keeps the extra
// ray.
TEST_F(ShadowQueryTest, ExtraSingleRayOnRequest) {
  struct Case {
    const char* name;
    int mode;
    int transparent;
    RayAnswer answer;  // of the chosen call's rays
    float expected;
    std::size_t rays;  // of the chosen call
  };
  // Each row gives all its rays the same answer, so the area rows stay at the four corner rays
  // with no second pass.
  const Case cases[] = {
      {"area opaque", RectangleLight, 0, kClear, 1.0f, 4},
      {"area transparent", RectangleLight, 1, RayAnswer{1, Color(0.5f, 0.5f, 0.5f)}, 0.5f, 4},
      {"single filtered", Simple, 1, RayAnswer{1, Color(0.5f, 0.5f, 0.5f)}, 0.5f, 1},
      {"single opaque", Simple, 0, kBlocked, 0.0f, 1},
  };
  const Point3 lightPoint(3, 9, 6);
  type.SetMain(kRayBiasParam, 0.25f);
  // The flag doubles as a count: it is added to the expected number of rays and of commands.
  for (int requested : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", requested " << requested);
      SetMode(c.mode, c.transparent);
      auto generator = Generator();
      sc.commands.clear();
      sc.contributions.clear();
      sc.commandAnswers[kQueryExtraRay] = requested;
      engine().rays.clear();
      // The script holds exactly as many answers as the chosen call traces, so the extra ray is
      // the first to reach answerFor.
      engine().script.assign(c.rays, c.answer);
      // The extra ray is blocked where the chosen call was clear, and the other way round.
      engine().answerFor = [&](const TracedRay&) { return RayAnswer{1 - c.answer.blocked}; };
      VantorShadowGen::Sampler* sampler = MakeSampler(*generator, true);
      Color colour(1, 1, 1);
      EXPECT_EQ(sampler->SampleShadow(sc, lightPoint, Point3(0, 0, 1), colour), c.expected);

      ASSERT_EQ(engine().rays.size(), c.rays + requested);
      // The question is put whether or not the extra ray is wanted; the contribution follows only
      // when it was.
      ASSERT_EQ(sc.commands.size(), 1u + requested);
      EXPECT_EQ(sc.commands[0].code, kQueryExtraRay);
      EXPECT_EQ(sc.commands[0].a1, 0);
      EXPECT_EQ(sc.commands[0].a2, 0);
      EXPECT_EQ(sc.commands[0].a3, 0);
      if (!requested) continue;
      EXPECT_EQ(sc.commands[1].code, kRayContribution);
      EXPECT_EQ(sc.commands[1].a2, 0);
      EXPECT_EQ(sc.commands[1].a3, 0);
      // The reported float is 0 in every row, both where the extra ray is blocked and where it is
      // clear.
      EXPECT_EQ(sc.contributions, std::vector<float>{0.0f});
      const TracedRay& extra = engine().rays.back();
      // The extra ray is opaque even when the chosen call was filtered.
      EXPECT_FALSE(extra.filtered);
      EXPECT_EQ(extra.ray.origin, lightPoint);
      // The packet is reused from ray to ray, so after an area call it describes this extra ray
      // and no longer an area sample.
      const ISectPacket& packet = sampler->packet;
      EXPECT_EQ(packet.rayOrigin, lightPoint);
      ExpectNear(packet.rayDirection, Normalize(sc.point - lightPoint), "direction");
      EXPECT_NEAR(packet.segmentLength, Length(sc.point - lightPoint), kNearTolerance);
      EXPECT_EQ(packet.limitDistance, packet.segmentLength - 0.25f);
    }
  }
}

// Neither entry takes memory from the host heap, in any mode, opaque or transparent, with the
// second pass run, suppressed and left out, and with the extra ray.
TEST_F(ShadowQueryTest, QueriesDoNotAllocate) {
  type.SetMain(kJitterAmountParam, 1.0f);
  // The generators are built before the first count and stay alive past the second, so neither
  // their construction nor their destruction is counted.
  std::vector<TestShadowType::GeneratorPtr> generators;
  for (int transparent : {0, 1}) {
    for (int mode = -1; mode <= SphereLight; ++mode) {
      SetMode(mode, transparent);
      generators.push_back(Generator());
      generators.push_back(Generator(kParallelLightFlag));
    }
  }
  engine().answerFor = [](const TracedRay& ray) {
    // Blocking by the sign of the origin's x lets rays of one first pass disagree when their
    // origins straddle zero, which brings the second pass into the measurement.
    return RayAnswer{ray.ray.origin.x > 0 ? 1 : 0, Color(0.5f, 0.25f, 1)};
  };
  sc.commandAnswers[kQueryExtraRay] = 1;
  const HostHeapCounters before = HostHeapCount();
  for (auto& generator : generators) {
    for (int i = 0; i < 20; ++i) {
      // Odd rounds are seen in a reflection and even ones directly, while the shaded point moves
      // from x = -10 to x = 9.
      sc.reflectionLevel = i % 2;
      sc.point = Point3(static_cast<float>(i - 10), 20, 4.5f);
      Color colour(1, 1, 1);
      Query(*generator, colour);
      MakeSampler(*generator, true)->SampleShadow(sc, desc.position, Point3(0, 0, 1), colour);
      MakeSampler(*generator, false)->SampleShadow(sc, desc.position, Point3(0, 0, 1), colour);
    }
  }
  // The ray log grows between the two counts, so the test relies on these counters leaving
  // ordinary C++ allocations out.
  const HostHeapCounters after = HostHeapCount();
  EXPECT_EQ(after.allocations, before.allocations);
  EXPECT_EQ(after.releases, before.releases);
  // Guards against passing because nothing was traced. Each round makes three calls of at least
  // one ray, and the requested extra rays push the total above 60 per generator.
  EXPECT_GT(engine().rays.size(), 20u * generators.size() * 3);
}

}  // namespace
