// The area shadow's parameter set: the two parameter blocks that every shadow type owns, with
// every parameter's id, internal name, type, flags, display name, default, range and control,
// and the shadow modes. The ids, names and types are stored with the host's scenes and never
// change.
//
// clang-format off
// Block 0, "Area Shadow Params" (rollout 1015):
//
// | Id | Name            | Type     | Default | Range      | Meaning                            |
// |----|-----------------|----------|---------|------------|------------------------------------|
// | 0  | shadow_Mode     | integer  | 1       |            | ShadowMode                         |
// | 4  | pass1           | integer  | 2       | 1..15      | first-pass density (integrity)     |
// | 25 | pass2           | integer  | 5       | 1..15      | second-pass density (quality)      |
// | 2  | ray_bias        | distance | 0.5     | 0..9999999 | rays stop this short of the point  |
// | 3  | blur            | float    | 1.0     | 0..9999999 | receiver spread (diameter)         |
// | 5  | shadow_width    | distance | 10.0    | 0..9999999 | half-extent along light x          |
// | 6  | shadow_length   | distance | 10.0    | 0..9999999 | half-extent along light y          |
// | 7  | shadow_height   | distance | 10.0    | 0..9999999 | half-extent along light z          |
// | 8  | jitter_amt      | float    | 1.0     | 0..9999999 | jitter scale; 0.001 or less is off |
// | 18 | twoSidedShadows | boolean  | 0       |            | back faces cast shadows too        |
//
// Block 1, "Optimization Params" (rollout 1016):
//
// | Id | Name               | Type    | Default     | Range      | Meaning                       |
// |----|--------------------|---------|-------------|------------|-------------------------------|
// | 1  | shadow_Transparent | boolean | 0           |            | rays pass transparent faces   |
// | 26 | aa_threshold       | colour  | 0.1,0.1,0.1 |            | first-pass colour tolerance   |
// | 22 | suppress_mat_aa    | boolean | 1           |            | no second pass where the      |
// |    |                    |         |             |            | material is supersampled      |
// | 23 | suppress_reflt_aa  | boolean | 1           |            | no second pass in reflections |
// | 19 | skip_coplanar      | boolean | 1           |            | coplanar faces do not block   |
// | 21 | coplanar_threshold | float   | 0.9         | 0..9999999 | normal dot product limit      |
// clang-format on
#pragma once

#include "host/param_block.h"
#include "shadowgen/resource_ids.h"
#include "shadowgen/shadow_mode.h"
#include "shadowgen/shadow_pb_accessor.h"

// Parameter ids of block 0.
enum AreaShadowParamId : ParamID {
  kShadowModeParam = 0,
  kRayBiasParam = 2,
  kBlurParam = 3,
  kPass1Param = 4,
  kShadowWidthParam = 5,
  kShadowLengthParam = 6,
  kShadowHeightParam = 7,
  kJitterAmountParam = 8,
  kTwoSidedShadowsParam = 18,
  kPass2Param = 25,
};

// Parameter ids of block 1.
enum OptimizationParamId : ParamID {
  kShadowTransparentParam = 1,
  kSkipCoplanarParam = 19,
  kCoplanarThresholdParam = 21,
  kSuppressMatAAParam = 22,
  kSuppressReflAAParam = 23,
  kAAThresholdParam = 26,
};

enum AreaShadowBlockId : BlockID { kAreaShadowParamsBlock = 0, kOptimizationParamsBlock = 1 };

// Upper bound of every distance and float range.
inline constexpr double kParamRangeMax = 9999999.0;

namespace param_defs {

constexpr ParamControl Spinner(EditKind edit, int editId, int spinnerId, double scale) {
  return {
      .kind = TYPE_SPINNER, .edit = edit, .editId = editId, .spinnerId = spinnerId, .scale = scale};
}
constexpr ParamControl CheckBox(int id) {
  return {.kind = TYPE_SINGLECHEKBOX, .controlId = id};
}
constexpr ParamControl ColorSwatch(int id) {
  return {.kind = TYPE_COLORSWATCH, .controlId = id};
}
constexpr ParamControl ComboBox(int id) {
  return {.kind = TYPE_INT_COMBOBOX, .controlId = id};
}

// The spread and jitter spinners step by 0.01, the bias and coplanar spinners by 0.1, in single
// precision widened to double as the host expects.
inline constexpr double kStep001 = static_cast<double>(0.01f);
inline constexpr double kStep01 = static_cast<double>(0.1f);

}  // namespace param_defs

inline constexpr BlockDef areaShadowParamsBlock = {
    .id = kAreaShadowParamsBlock,
    .internalName = "Area Shadow Params",
    .displayNameId = 0,
    .flags = P_AUTO_CONSTRUCT | P_AUTO_UI,
    .refNumber = 0,
    .dialogTemplate = IDD_AREA_SHADOWS,
    .titleId = IDS_AREA_SHADOW_PARAMETERS,
    .editFlagsMask = 0,
    .rolloutFlags = 0,
};

inline constexpr BlockDef optimizationParamsBlock = {
    .id = kOptimizationParamsBlock,
    .internalName = "Optimization Params",
    .displayNameId = 0,
    .flags = P_AUTO_CONSTRUCT | P_AUTO_UI,
    .refNumber = 1,
    .dialogTemplate = IDD_OPTIMIZATIONS,
    .titleId = IDS_AREA_SHADOW_PARAMETERS,
    .editFlagsMask = 0,
    .rolloutFlags = 1,
};

// Block 0's parameters in definition order.
inline constexpr ParamDef areaShadowParamDefs[] = {
    {.id = kShadowModeParam,
     .internalName = "shadow_Mode",
     .type = TYPE_INT,
     .flags = 0,
     .displayNameId = IDS_SHADOW_MODE,
     .defaultValue = {.i = RectangleLight},
     .control = param_defs::ComboBox(IDC_SHADOW_MODE)},
    {.id = kPass1Param,
     .internalName = "pass1",
     .type = TYPE_INT,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_SHADOW_INTEGRITY,
     .defaultValue = {.i = 2},
     .hasRange = true,
     .rangeLow = 1,
     .rangeHigh = 15,
     .control = param_defs::Spinner(EDITTYPE_INT, IDC_INTEGRITY_EDIT, IDC_INTEGRITY_SPIN, 1.0)},
    {.id = kPass2Param,
     .internalName = "pass2",
     .type = TYPE_INT,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_SHADOW_QUALITY,
     .defaultValue = {.i = 5},
     .hasRange = true,
     .rangeLow = 1,
     .rangeHigh = 15,
     .control = param_defs::Spinner(EDITTYPE_INT, IDC_QUALITY_EDIT, IDC_QUALITY_SPIN, 1.0)},
    {.id = kRayBiasParam,
     .internalName = "ray_bias",
     .type = TYPE_WORLD,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_SHADOW_BIAS,
     .defaultValue = {.f = 0.5},
     .hasRange = true,
     .rangeLow = 0,
     .rangeHigh = kParamRangeMax,
     .control =
         param_defs::Spinner(EDITTYPE_FLOAT, IDC_BIAS_EDIT, IDC_BIAS_SPIN, param_defs::kStep01)},
    {.id = kBlurParam,
     .internalName = "blur",
     .type = TYPE_FLOAT,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_SHADOW_SPREAD,
     .defaultValue = {.f = 1.0},
     .hasRange = true,
     .rangeLow = 0,
     .rangeHigh = kParamRangeMax,
     .control = param_defs::Spinner(EDITTYPE_FLOAT, IDC_SPREAD_EDIT, IDC_SPREAD_SPIN,
                                    param_defs::kStep001)},
    {.id = kShadowWidthParam,
     .internalName = "shadow_width",
     .type = TYPE_WORLD,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_SHADOW_WIDTH,
     .defaultValue = {.f = 10.0},
     .hasRange = true,
     .rangeLow = 0,
     .rangeHigh = kParamRangeMax,
     .control = param_defs::Spinner(EDITTYPE_UNIVERSE, IDC_WIDTH_EDIT, IDC_WIDTH_SPIN, -1)},
    {.id = kShadowLengthParam,
     .internalName = "shadow_length",
     .type = TYPE_WORLD,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_SHADOW_LENGTH,
     .defaultValue = {.f = 10.0},
     .hasRange = true,
     .rangeLow = 0,
     .rangeHigh = kParamRangeMax,
     .control = param_defs::Spinner(EDITTYPE_UNIVERSE, IDC_LENGTH_EDIT, IDC_LENGTH_SPIN, -1)},
    {.id = kShadowHeightParam,
     .internalName = "shadow_height",
     .type = TYPE_WORLD,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_SHADOW_HEIGHT,
     .defaultValue = {.f = 10.0},
     .hasRange = true,
     .rangeLow = 0,
     .rangeHigh = kParamRangeMax,
     .control = param_defs::Spinner(EDITTYPE_UNIVERSE, IDC_HEIGHT_EDIT, IDC_HEIGHT_SPIN, -1)},
    {.id = kJitterAmountParam,
     .internalName = "jitter_amt",
     .type = TYPE_FLOAT,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_JITTER_AMOUNT,
     .defaultValue = {.f = 1.0},
     .hasRange = true,
     .rangeLow = 0,
     .rangeHigh = kParamRangeMax,
     .control = param_defs::Spinner(EDITTYPE_FLOAT, IDC_JITTER_EDIT, IDC_JITTER_SPIN,
                                    param_defs::kStep001)},
    {.id = kTwoSidedShadowsParam,
     .internalName = "twoSidedShadows",
     .type = TYPE_BOOL,
     .flags = 0,
     .displayNameId = IDS_TWO_SIDED_SHADOWS,
     .defaultValue = {.i = 0},
     .control = param_defs::CheckBox(IDC_TWO_SIDED),
     .accessor = &shadowPBAccessor},
};

// Block 1's parameters in definition order.
inline constexpr ParamDef optimizationParamDefs[] = {
    {.id = kShadowTransparentParam,
     .internalName = "shadow_Transparent",
     .type = TYPE_BOOL,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_TRANSPARENT_SHADOWS,
     .defaultValue = {.i = 0},
     .control = param_defs::CheckBox(IDC_TRANSPARENT_ON)},
    {.id = kAAThresholdParam,
     .internalName = "aa_threshold",
     .type = TYPE_RGBA,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_AA_THRESHOLD,
     .defaultValue = {.c = Color(0.1f, 0.1f, 0.1f)},
     .control = param_defs::ColorSwatch(IDC_AA_THRESHOLD_SWATCH)},
    {.id = kSuppressMatAAParam,
     .internalName = "suppress_mat_aa",
     .type = TYPE_BOOL,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_SUPPRESS_SUPERSAMPLING,
     .defaultValue = {.i = 1},
     .control = param_defs::CheckBox(IDC_SUPPRESS_MATERIAL)},
    {.id = kSuppressReflAAParam,
     .internalName = "suppress_reflt_aa",
     .type = TYPE_BOOL,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_SUPPRESS_REFLECTION_AA,
     .defaultValue = {.i = 1},
     .control = param_defs::CheckBox(IDC_SUPPRESS_REFLECTION)},
    {.id = kSkipCoplanarParam,
     .internalName = "skip_coplanar",
     .type = TYPE_BOOL,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_SKIP_COPLANAR,
     .defaultValue = {.i = 1},
     .control = param_defs::CheckBox(IDC_SKIP_COPLANAR)},
    {.id = kCoplanarThresholdParam,
     .internalName = "coplanar_threshold",
     .type = TYPE_FLOAT,
     .flags = P_ANIMATABLE,
     .displayNameId = IDS_COPLANAR_THRESHOLD,
     .defaultValue = {.f = static_cast<double>(0.9f)},
     .hasRange = true,
     .rangeLow = 0,
     .rangeHigh = kParamRangeMax,
     .control = param_defs::Spinner(EDITTYPE_FLOAT, IDC_COPLANAR_EDIT, IDC_COPLANAR_SPIN,
                                    param_defs::kStep01)},
};
