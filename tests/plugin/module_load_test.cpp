// The module as a host meets it: opened at run time, its classes listed through its exports.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/render_objects.h"
#include "host/shadow_bases.h"
#include "render/host_objects.h"
#include "render/plugin_module.h"
#include "shadowgen/area_shadow_params.h"
#include "tests/fixtures/host_table_answers.h"
#include "tests/fixtures/sample_set_checks.h"

namespace {

// Opens the built plugin library once for the suite and checks what can be reached through it. The
// tests share one PluginModule through a static pointer, set before the first test and deleted
// after the last, and none of them changes that pointer. Checks start at the exported functions
// and symbols, go on to the class descriptor, and from there create a shadow type and a generator.
// The sample sets and host table entries are checked by fixtures that receive the descriptor by
// reference, so those tests first assert that it isn't null.
class ModuleLoadTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { module = new PluginModule(AREASHADOWS_MODULE); }
  static void TearDownTestSuite() {
    delete module;
    module = nullptr;
  }

  static PluginModule* module;
};

PluginModule* ModuleLoadTest::module = nullptr;

TEST_F(ModuleLoadTest, ExportsDescribeTheLibrary) {
  EXPECT_STREQ(module->LibDescription(), "Vantor Library (Quillon)");
  EXPECT_EQ(module->LibNumberClasses(), 1);
  EXPECT_EQ(module->LibVersion(), 0x23281500ul);
  ClassDesc* first = module->LibClassDesc(0);
  ASSERT_NE(first, nullptr);
  // A second request must give the same pointer, so the descriptor is one lasting object, not one
  // made per call.
  EXPECT_EQ(module->LibClassDesc(0), first);
  // With one class, 0 is the sole valid index; 1 and -1 probe just past either end.
  EXPECT_EQ(module->LibClassDesc(1), nullptr);
  EXPECT_EQ(module->LibClassDesc(-1), nullptr);
}

// The engine's inline accessors are exported by name; the module's own code is not.
TEST_F(ModuleLoadTest, ExportsTheEngineAccessorsAndNothingOfItsOwn) {
  // These are Itanium ABI manglings, so changing a name, parameter type or constness changes the
  // string: the final f in SetRayContributionEf is its float parameter, and the K after _ZN marks
  // a const method.
  for (const char* name :
       {"_ZN16IntersectionInfoC1Ev", "_ZN16IntersectionListC1Ev",
        "_ZNK16IntersectionList7IsEmptyEv", "_ZNK15RaytraceContext18GetRayContributionEv",
        "_ZN15RaytraceContext18SetRayContributionEf",
        "_ZN15RaytraceContext24SetRayContributionCutoffEf",
        "_ZNK15RaytraceContext10LastNodeIDEv"}) {
    EXPECT_NE(module->Symbol(name), nullptr) << name;
  }
  EXPECT_EQ(module->Symbol("_Z16LoadResourceTexti"), nullptr);
  EXPECT_EQ(module->Symbol("shadowPBAccessor"), nullptr);
}

TEST_F(ModuleLoadTest, ClassDescriptorAnswersEveryQuery) {
  ClassDesc2* desc = module->AreaShadowClassDesc();
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->IsPublic(), 1);
  EXPECT_STREQ(desc->ClassNameText(), "Area Shadows");
  EXPECT_EQ(desc->SuperClassID(), 4304u);
  EXPECT_EQ(desc->ClassID(), Class_ID(0x1721305e, 0x689452a1));
  EXPECT_STREQ(desc->CategoryText(), "Shadow Plugins");
  EXPECT_EQ(desc->OkToCreate(), 1);
  EXPECT_STREQ(desc->InternalNameText(), "Area Shadows");
  EXPECT_NE(desc->ModuleInstance(), nullptr);
  // Stops the test on a wrong count, before the two indexed lookups below dereference their
  // results.
  ASSERT_EQ(desc->NumParamBlockDescs(), 2);
  EXPECT_STREQ(desc->GetParamBlockDesc(0)->Block().internalName, "Area Shadow Params");
  EXPECT_STREQ(desc->GetParamBlockDesc(1)->Block().internalName, "Optimization Params");
}

TEST_F(ModuleLoadTest, ShadowTypesComeFromTheDescriptor) {
  ClassDesc2* desc = module->AreaShadowClassDesc();
  ShadowTypePtr shadowType(desc->CreateShadowType(0));
  ASSERT_NE(shadowType, nullptr);
  EXPECT_EQ(shadowType->ClassID(), desc->ClassID());
  EXPECT_EQ(shadowType->ParamBlockById(kAreaShadowParamsBlock)->GetInt(kShadowModeParam),
            RectangleLight);
  BaseInterface* area = shadowType->GetInterface(AREA_SHADOW_TYPE_INTERFACE_ID);
  ASSERT_NE(area, nullptr);
  LightRenderDesc light;
  // Declared last, so destroyed first, ahead of the light and shadow type it was made from.
  ShadowGeneratorPtr generator(
      static_cast<IAreaShadowType*>(area)->CreateAreaGenerator(nullptr, &light, 0));
  ASSERT_NE(generator, nullptr);
  // Callers supply the memory that InitializeSampler builds in, so a changed size affects their
  // buffers.
  EXPECT_EQ(static_cast<AreaShadowGenerator&>(*generator).SamplerSize(), 264);
}

// The export that the module adds for the renderer, which PluginModule found by name.
TEST_F(ModuleLoadTest, SampleSetsOfItsGeneratorsComeThroughTheirExport) {
  EXPECT_NE(module->Symbol("AreaShadowGetSampleSet"), nullptr);
  ClassDesc2* desc = module->AreaShadowClassDesc();
  ASSERT_NE(desc, nullptr);
  sample_set_checks::ExpectDefaultSampleSet(
      *desc, [](const ShadowGenerator* generator, AreaShadowSampleSet* set) {
        // The static member module needs no capture here.
        return module->GetSampleSet(generator, set);
      });
}

// The operations that keep the host's defaults or answer constants, at their places in the
// host's tables.
TEST_F(ModuleLoadTest, TableEntriesOfTheHostAnswerThroughItsDeclarations) {
  ClassDesc2* desc = module->AreaShadowClassDesc();
  ASSERT_NE(desc, nullptr);
  host_table_answers::ExpectEveryAnswer(*desc);
}

}  // namespace
