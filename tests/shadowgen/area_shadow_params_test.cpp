/*
 * Checks the module's parameter and block tables against copies written out by hand, so that a
 * changed id, type, default, range or control fails with the name of its row. The expected rows
 * are constants, and small builders fill in the control part of each. ExpectRows walks the actual
 * and expected tables in step and hands each row's default and control to helpers that compare
 * only what applies to its type or kind. The remaining tests cover block values, unique ids, the
 * named id constants and the shadow mode numbers. They share only constant data, so their order
 * does not matter.
 */
#include "shadowgen/area_shadow_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <span>
#include <string>

#include "shadowgen/shadow_mode.h"

// The parameter tables are stored scene data and the host's binding of controls: every value is
// written out here by hand, with the host's raw codes, and checked against the module's tables.
namespace {

// The kind decides which fields count: kind 0 uses the edit, the two spinner ids and the scale,
// and the others use controlId and itemCount. Fields that do not belong to the kind stay 0 and are
// not compared.
struct ExpectedControl {
  int kind;
  int edit = 0;       // spinner
  int editId = 0;     // spinner
  int spinnerId = 0;  // spinner
  double scale = 0;   // spinner
  int controlId = 0;  // check box, colour swatch, combo box
  int itemCount = 0;  // combo box
};

// Edit kinds: 0 integer, 1 float, 2 world distance.
constexpr ExpectedControl Spinner(int edit, int editId, int spinnerId, double scale) {
  return {.kind = 0, .edit = edit, .editId = editId, .spinnerId = spinnerId, .scale = scale};
}
// The item count stays 0 and is still compared, so a check box or swatch that carried items would
// fail.
constexpr ExpectedControl CheckBox(int id) {
  return {.kind = 2, .controlId = id};
}
constexpr ExpectedControl ColorSwatch(int id) {
  return {.kind = 4, .controlId = id};
}
constexpr ExpectedControl ComboBox(int id, int items) {
  return {.kind = 13, .controlId = id, .itemCount = items};
}

// Rows are matched by position, not by id, so moving a parameter within its table fails even if
// nothing else about it changes.
struct ExpectedParam {
  int id;
  const char* name;
  int type;  // 0 float, 1 integer, 2 colour, 4 boolean, 7 world distance
  int flags;
  int displayNameId;
  double defaultValue;  // integers and booleans too; the colour default is checked apart
  bool hasRange;
  double low, high;
  ExpectedControl control;
  bool hasAccessor;
};

// Small enough for single precision to hold exactly, so the range checks do not depend on whether
// a limit was stored as float or double.
constexpr double kMax = 9999999;
constexpr bool kRange = true, kNoRange = false;

// Where a value is 0.1, 0.01 or 0.9 the single-precision constant is meant, widened to double.
constexpr ExpectedParam kAreaShadowRows[] = {
    {0, "shadow_Mode", 1, 0, 6, 1, kNoRange, 0, 0, ComboBox(1066, 0), false},
    {4, "pass1", 1, 1, 17, 2, kRange, 1, 15, Spinner(0, 1170, 1171, 1.0), false},
    {25, "pass2", 1, 1, 30, 5, kRange, 1, 15, Spinner(0, 1182, 1183, 1.0), false},
    {2, "ray_bias", 7, 1, 10, 0.5, kRange, 0, kMax, Spinner(1, 1174, 1175, 0.1f), false},
    {3, "blur", 0, 1, 16, 1.0, kRange, 0, kMax, Spinner(1, 1168, 1169, 0.01f), false},
    {5, "shadow_width", 7, 1, 18, 10.0, kRange, 0, kMax, Spinner(2, 1178, 1179, -1), false},
    {6, "shadow_length", 7, 1, 19, 10.0, kRange, 0, kMax, Spinner(2, 1176, 1177, -1), false},
    {7, "shadow_height", 7, 1, 20, 10.0, kRange, 0, kMax, Spinner(2, 1180, 1181, -1), false},
    {8, "jitter_amt", 0, 1, 22, 1.0, kRange, 0, kMax, Spinner(1, 1172, 1173, 0.01f), false},
    {18, "twoSidedShadows", 4, 0, 35, 0, kNoRange, 0, 0, CheckBox(1002), true},
};

// The default of 0 in the aa_threshold row is not read, because ExpectDefault compares colours
// with a constant of its own. In the coplanar_threshold row the f suffix matters: 0.9f widened to
// double is not equal to 0.9.
constexpr ExpectedParam kOptimizationRows[] = {
    {1, "shadow_Transparent", 4, 1, 4, 0, kNoRange, 0, 0, CheckBox(1000), false},
    {26, "aa_threshold", 2, 1, 34, 0, kNoRange, 0, 0, ColorSwatch(1051), false},
    {22, "suppress_mat_aa", 4, 1, 26, 1, kNoRange, 0, 0, CheckBox(1005), false},
    {23, "suppress_reflt_aa", 4, 1, 29, 1, kNoRange, 0, 0, CheckBox(1015), false},
    {19, "skip_coplanar", 4, 1, 12, 1, kNoRange, 0, 0, CheckBox(1003), false},
    {21, "coplanar_threshold", 0, 1, 11, 0.9f, kRange, 0, kMax, Spinner(1, 1166, 1167, 0.1f),
     false},
};

// Branches on the expected kind, not the actual one, so a control of the wrong kind is reported
// first and then measured against the fields the row calls for.
void ExpectControl(const ParamControl& actual, const ExpectedControl& expected,
                   const std::string& where) {
  EXPECT_EQ(actual.kind, expected.kind) << where;
  if (expected.kind == 0) {
    EXPECT_EQ(actual.edit, expected.edit) << where;
    EXPECT_EQ(actual.editId, expected.editId) << where;
    EXPECT_EQ(actual.spinnerId, expected.spinnerId) << where;
    EXPECT_EQ(actual.scale, expected.scale) << where;
  } else {
    EXPECT_EQ(actual.controlId, expected.controlId) << where;
    EXPECT_EQ(actual.itemCount, expected.itemCount) << where;
  }
}

// The default is held in a different member for each type: i for integers and booleans, f for
// floats and world distances, c for colours. The expected type selects the member to read.
void ExpectDefault(const ParamDef& actual, const ExpectedParam& expected,
                   const std::string& where) {
  switch (expected.type) {
    case 1:
    case 4:
      EXPECT_EQ(static_cast<double>(actual.defaultValue.i), expected.defaultValue) << where;
      break;
    case 0:
    case 7:
      EXPECT_EQ(actual.defaultValue.f, expected.defaultValue) << where;
      break;
    case 2:
      EXPECT_EQ(actual.defaultValue.c, Color(0.1f, 0.1f, 0.1f)) << where;
      break;
    default:
      // A row with a type not handled above fails here instead of passing with its default
      // unchecked.
      ADD_FAILURE() << where << ": no default checked for type " << expected.type;
  }
}

void ExpectRows(std::span<const ParamDef> actual, std::span<const ExpectedParam> expected,
                const char* block) {
  // Stops before the loop could index past a shorter table. Only this call ends, so the other
  // block is still checked.
  ASSERT_EQ(actual.size(), expected.size()) << block;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ParamDef& def = actual[i];
    const ExpectedParam& row = expected[i];
    const std::string where =
        std::string(block) + ", row " + std::to_string(i) + " (" + row.name + ")";
    EXPECT_EQ(def.id, row.id) << where;
    EXPECT_STREQ(def.internalName, row.name) << where;
    EXPECT_EQ(def.type, row.type) << where;
    EXPECT_EQ(def.flags, row.flags) << where;
    EXPECT_EQ(def.displayNameId, row.displayNameId) << where;
    ExpectDefault(def, row, where);
    EXPECT_EQ(def.hasRange, row.hasRange) << where;
    // Rows without a range carry zeros for both limits, and those are not compared.
    if (row.hasRange) {
      EXPECT_EQ(def.rangeLow, row.low) << where;
      EXPECT_EQ(def.rangeHigh, row.high) << where;
    }
    ExpectControl(def.control, row.control, where);
    EXPECT_EQ(def.accessor, row.hasAccessor ? &shadowPBAccessor : nullptr) << where;
  }
}

}  // namespace

TEST(AreaShadowParamsTest, EveryParameterMatchesItsRow) {
  ExpectRows(areaShadowParamDefs, kAreaShadowRows, "Area Shadow Params");
  ExpectRows(optimizationParamDefs, kOptimizationRows, "Optimization Params");
}

TEST(AreaShadowParamsTest, BlockLevelValues) {
  // The block is held by reference, so the module's own object is examined, next to a complete
  // expected value.
  struct Case {
    const BlockDef& block;
    BlockDef expected;
  };
  const Case cases[] = {
      {areaShadowParamsBlock, {0, "Area Shadow Params", 0, 6, 0, 1015, 5, 0, 0}},
      {optimizationParamsBlock, {1, "Optimization Params", 0, 6, 1, 1016, 5, 0, 1}},
  };
  for (const Case& c : cases) {
    const BlockDef& b = c.block;
    const BlockDef& e = c.expected;
    EXPECT_EQ(b.id, e.id) << e.internalName;
    EXPECT_STREQ(b.internalName, e.internalName);
    EXPECT_EQ(b.displayNameId, e.displayNameId) << e.internalName;
    EXPECT_EQ(b.flags, e.flags) << e.internalName;
    EXPECT_EQ(b.refNumber, e.refNumber) << e.internalName;
    EXPECT_EQ(b.dialogTemplate, e.dialogTemplate) << e.internalName;
    EXPECT_EQ(b.titleId, e.titleId) << e.internalName;
    EXPECT_EQ(b.editFlagsMask, e.editFlagsMask) << e.internalName;
    EXPECT_EQ(b.rolloutFlags, e.rolloutFlags) << e.internalName;
  }
}

TEST(AreaShadowParamsTest, IdsAreNotReusedWithinABlock) {
  for (std::span<const ParamDef> defs : {std::span<const ParamDef>(areaShadowParamDefs),
                                         std::span<const ParamDef>(optimizationParamDefs)}) {
    // The set starts empty for each block, so an id must be unique within its own table but may
    // appear in both. Inserting an id that is already present returns false, which names the
    // second parameter to use it.
    std::set<ParamID> ids;
    for (const ParamDef& def : defs) {
      EXPECT_TRUE(ids.insert(def.id).second) << def.internalName << " reuses id " << def.id;
    }
  }
}

// The named ids that the generator and the rollouts read by must address the right parameters.
TEST(AreaShadowParamsTest, NamedIdsAddressTheirParameters) {
  // The table is part of each case because an id has meaning only within its block. Looking a
  // constant up in the wrong table would find nothing or another parameter's name.
  struct Case {
    std::span<const ParamDef> defs;
    ParamID id;
    const char* name;
  };
  const std::span<const ParamDef> main(areaShadowParamDefs), opt(optimizationParamDefs);
  const Case cases[] = {
      {main, kShadowModeParam, "shadow_Mode"},
      {main, kPass1Param, "pass1"},
      {main, kPass2Param, "pass2"},
      {main, kRayBiasParam, "ray_bias"},
      {main, kBlurParam, "blur"},
      {main, kShadowWidthParam, "shadow_width"},
      {main, kShadowLengthParam, "shadow_length"},
      {main, kShadowHeightParam, "shadow_height"},
      {main, kJitterAmountParam, "jitter_amt"},
      {main, kTwoSidedShadowsParam, "twoSidedShadows"},
      {opt, kShadowTransparentParam, "shadow_Transparent"},
      {opt, kAAThresholdParam, "aa_threshold"},
      {opt, kSuppressMatAAParam, "suppress_mat_aa"},
      {opt, kSuppressReflAAParam, "suppress_reflt_aa"},
      {opt, kSkipCoplanarParam, "skip_coplanar"},
      {opt, kCoplanarThresholdParam, "coplanar_threshold"},
  };
  for (const Case& c : cases) {
    const ParamDef* found = nullptr;
    for (const ParamDef& def : c.defs) {
      if (def.id == c.id) found = &def;
    }
    // This must be fatal, since the next line dereferences the pointer.
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_STREQ(found->internalName, c.name);
  }
  // These numbers are the same as the block ids expected in BlockLevelValues, so the constants and
  // the tables cannot drift apart unnoticed.
  EXPECT_EQ(kAreaShadowParamsBlock, 0);
  EXPECT_EQ(kOptimizationParamsBlock, 1);
}

// The modes are checked as plain numbers because shadow_Mode is an integer parameter, whose
// default of 1 therefore means RectangleLight. Reordering the enumerators would give a stored
// number another meaning.
TEST(AreaShadowParamsTest, ShadowModesAndTheirNames) {
  EXPECT_EQ(Simple, 0);
  EXPECT_EQ(RectangleLight, 1);
  EXPECT_EQ(DiscLight, 2);
  EXPECT_EQ(BoxLight, 3);
  EXPECT_EQ(SphereLight, 4);
  // Arrays compare element by element, so two exchanged entries fail even though the same ids are
  // present.
  const std::array<int, 5> names = {1, 31, 32, 23, 3};
  EXPECT_EQ(shadowModeNames, names);
}
