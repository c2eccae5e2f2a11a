/*
 * Turns the class descriptor's parameter blocks into rows of five texts and lays those rows out as
 * aligned plain text. ParameterRows walks the blocks and their parameters, joining each one's
 * type, default and range with a description from WhatItDoes. ParameterTable calls it, measures
 * the columns in a first pass and pads the cells in a second. Both passes tell a block's row from
 * a parameter's by its empty second cell, so a parameter's type text must not be empty.
 */
#include "app/parameter_table.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "scene/parameter_settings.h"
#include "win32/win32.h"

namespace {

using Row = ParameterRow;

// What each parameter does, after its name in the rollouts.
struct Purpose {
  std::string_view name;
  std::string_view text;
};

// The names are matched exactly, case included, against each parameter's internalName. A parameter
// without an entry here still gets its row, described by its display name alone.
constexpr Purpose kPurposes[] = {
    {"shadow_Mode", "the light's shape: simple (one ray), rectangle, disc, box or sphere"},
    {"pass1", "first-pass rays per side; more find thin objects in the penumbra"},
    {"pass2", "second-pass rays per side, traced where the first pass disagrees"},
    {"ray_bias", "how far from the surface shadow rays start"},
    {"blur", "spreads the rays' ends over the pixel's footprint on the receiver"},
    {"shadow_width", "half the shape's size along the light's x; the disc's and sphere's radius"},
    {"shadow_length", "half the rectangle's and box's size along the light's y"},
    {"shadow_height", "half the box's size along the light's z"},
    {"jitter_amt", "random shift of each sample point, 0 for a fixed lattice"},
    {"twoSidedShadows", "faces block light seen from either side, not only their front"},
    {"shadow_Transparent", "transparent surfaces tint the shadow instead of blocking"},
    {"aa_threshold", "filter colours further apart than this call for the second pass"},
    {"suppress_mat_aa", "no second pass on supersampled materials"},
    {"suppress_reflt_aa", "no second pass on points seen in reflections or through glass"},
    {"skip_coplanar", "faces in the receiver's plane cast no shadow on it"},
    {"coplanar_threshold", "normals' dot product above which a face counts as coplanar"},
};

std::string_view PurposeOf(std::string_view name) {
  for (const Purpose& purpose : kPurposes) {
    if (purpose.name == name) return purpose.text;
  }
  return {};
}

// "Shadow Integrity: ...": the parameter's display name in the module's string table, then
// what it does.
std::string WhatItDoes(ClassDesc2& classDesc, const ParamDef& def) {
  char displayName[128] = "";
  // The buffer starts as an empty string, so the text is terminated even if the call writes
  // nothing.
  LoadStringA(classDesc.ModuleInstance(), static_cast<UINT>(def.displayNameId), displayName,
              sizeof(displayName));
  const std::string_view purpose = PurposeOf(def.internalName);
  if (purpose.empty()) return displayName;
  return std::string(displayName) + ": " + std::string(purpose);
}

}  // namespace

std::vector<Row> ParameterRows(ClassDesc2& classDesc) {
  std::vector<Row> rows = {{"Name", "Type", "Default", "Range", "What it does"}};
  for (int i = 0; i < classDesc.NumParamBlockDescs(); ++i) {
    const ParamBlockDesc2* blockDesc = classDesc.GetParamBlockDesc(i);
    rows.push_back({std::string(blockDesc->Block().internalName) + ":", "", "", "", ""});
    for (const ParamDef& def : blockDesc->Params()) {
      // A parameter without a range shows "-" because an empty cell would end its line early in
      // ParameterTable.
      const std::optional<ValueRange> range = AllowedRange(def);
      rows.push_back({def.internalName, TypeName(def.type), DefaultText(def),
                      range ? RangeText(*range) : "-", WhatItDoes(classDesc, def)});
    }
  }
  return rows;
}

std::string ParameterTable(ClassDesc2& classDesc) {
  const std::vector<Row> rows = ParameterRows(classDesc);
  std::array<std::size_t, 5> widths{};
  for (const Row& row : rows) {
    // A block's row spans the table.
    if (row[1].empty()) continue;
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], row[c].size());
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line = row[0];
    // Each cell is padded just before the next is added, so the last column gets no trailing
    // spaces. With a first column 18 wide, "pass1" is followed by 18 - 5 + 2 = 15 spaces. The
    // unsigned subtraction can't wrap: measured rows fit their widths, and a block's row, which
    // was not measured, stops at its empty second cell.
    for (std::size_t c = 1; c < row.size() && !row[c].empty(); ++c)
      line += std::string(widths[c - 1] - row[c - 1].size() + 2, ' ') + row[c];
    table += "  " + line + "\n";
  }
  return table;
}
