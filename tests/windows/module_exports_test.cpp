// The module as the host loads it on Windows: its exports by name and at their ordinals, its
// entry point, its class descriptor and its texts from its own string table.
#include <gtest/gtest.h>

#include <iterator>

#include "host/ids.h"
#include "tests/fixtures/host_table_answers.h"
#include "tests/fixtures/sample_set_checks.h"
#include "tests/windows/windows_module.h"

namespace {

const char* const kExportsByOrdinal[] = {
    "LibDescription",
    "LibNumberClasses",
    "LibClassDesc",
    "LibVersion",
    "_ZN16IntersectionInfoC1Ev",
    "_ZN16IntersectionListC1Ev",
    "_ZNK16IntersectionList7IsEmptyEv",
    "_ZNK15RaytraceContext18GetRayContributionEv",
    "_ZN15RaytraceContext18SetRayContributionEf",
    "_ZN15RaytraceContext24SetRayContributionCutoffEf",
    "_ZNK15RaytraceContext10LastNodeIDEv",
    "AreaShadowGetSampleSet",
};

class ModuleExportsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { module = new WindowsModule; }
  static void TearDownTestSuite() {
    delete module;
    module = nullptr;
  }
  void SetUp() override { ASSERT_NE(module->Handle(), nullptr) << "error " << GetLastError(); }

  static WindowsModule* module;
};

WindowsModule* ModuleExportsTest::module = nullptr;

TEST_F(ModuleExportsTest, EveryExportIsFoundByNameAndAtItsOrdinal) {
  const int exports = static_cast<int>(std::size(kExportsByOrdinal));
  for (int ordinal = 1; ordinal <= exports; ++ordinal) {
    const char* name = kExportsByOrdinal[ordinal - 1];
    void* byName = module->Export<void*>(name);
    EXPECT_NE(byName, nullptr) << name;
    EXPECT_EQ(module->Export<void*>(ordinal), byName) << name << " at ordinal " << ordinal;
  }
  EXPECT_EQ(module->Export<void*>(exports + 1), nullptr);
  EXPECT_EQ(module->Export<void*>("_Z16LoadResourceTexti"), nullptr) << "the module's own code";
  EXPECT_EQ(module->Export<void*>("DllMain"), nullptr);
}

// The host finds the four library entries by ordinal.
TEST_F(ModuleExportsTest, LibraryEntriesAtTheirOrdinalsDescribeTheLibrary) {
  auto libDescription = module->Export<const char* (*)()>(1);
  auto libNumberClasses = module->Export<int (*)()>(2);
  auto libClassDesc = module->Export<ClassDesc* (*)(int)>(3);
  auto libVersion = module->Export<unsigned long (*)()>(4);
  ASSERT_TRUE(libDescription && libNumberClasses && libClassDesc && libVersion);
  EXPECT_STREQ(libDescription(), "Vantor Library (Quillon)");
  EXPECT_EQ(libNumberClasses(), 1);
  EXPECT_EQ(libVersion(), 0x23281500ul);
  ClassDesc* desc = libClassDesc(0);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(libClassDesc(0), desc);
  EXPECT_EQ(libClassDesc(1), nullptr);
  EXPECT_EQ(libClassDesc(-1), nullptr);

  EXPECT_EQ(desc->IsPublic(), 1);
  EXPECT_EQ(desc->SuperClassID(), SHADOW_TYPE_CLASS_ID);
  EXPECT_EQ(desc->ClassID(), Class_ID(0x1721305e, 0x689452a1));
  EXPECT_STREQ(desc->CategoryText(), "Shadow Plugins");
  EXPECT_STREQ(desc->InternalNameText(), "Area Shadows");
}

// The entry point kept the instance that the loader handed it; the class name (string 38) and
// the description (string 2) come from the module's string table into one text buffer, and
// string 7 is not there.
TEST_F(ModuleExportsTest, TextsComeFromTheModulesStringTableIntoOneBuffer) {
  ClassDesc* desc = module->FirstClass();
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->ModuleInstance(), module->Handle());

  const char* className = desc->ClassNameText();
  ASSERT_NE(className, nullptr);
  EXPECT_STREQ(className, "Area Shadows");
  const char* description = module->Export<const char* (*)()>("LibDescription")();
  EXPECT_EQ(description, className);
  EXPECT_STREQ(className, "Vantor Library (Quillon)");

  char text[256];
  EXPECT_EQ(LoadStringA(module->Handle(), 7, text, sizeof text), 0);
  EXPECT_EQ(LoadStringA(module->Handle(), 38, text, sizeof text), 12);
  EXPECT_STREQ(text, "Area Shadows");
}

// The record of a generator's sample set, read through the export at its ordinal, has the
// layout and the values that the Linux module gives.
TEST_F(ModuleExportsTest, SampleSetsOfItsGeneratorsComeThroughTheExportAtOrdinal12) {
  auto getSampleSet = module->Export<AreaShadowGetSampleSetFunction>(12);
  ASSERT_NE(getSampleSet, nullptr);
  ClassDesc* desc = module->FirstClass();
  ASSERT_NE(desc, nullptr);
  sample_set_checks::ExpectDefaultSampleSet(*static_cast<ClassDesc2*>(desc), getSampleSet);
}

// The operations that keep the host's defaults or answer constants, at their places in the
// tables that this host and the module each compiled.
TEST_F(ModuleExportsTest, TableEntriesOfTheHostAnswerThroughItsDeclarations) {
  ClassDesc* desc = module->FirstClass();
  ASSERT_NE(desc, nullptr);
  host_table_answers::ExpectEveryAnswer(*static_cast<ClassDesc2*>(desc));
}

}  // namespace
