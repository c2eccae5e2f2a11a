/*
 * Builds the parameter table in two steps: ParameterRows collects the cells as text, then
 * ParameterTable measures and pads them. The rows are gathered first because a column's width
 * depends on its longest cell.
 */
#include "render/parameter_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "render/parameter_settings.h"

namespace {

using Row = std::array<std::string, 5>;

std::vector<Row> ParameterRows(const ClassDesc2& classDesc) {
  // The heading is an ordinary row, so it counts towards the widths too.
  std::vector<Row> rows = {{"Name", "Block", "Type", "Default", "Range"}};
  for (int i = 0; i < classDesc.NumParamBlockDescs(); ++i) {
    const ParamBlockDesc2* blockDesc = classDesc.GetParamBlockDesc(i);
    for (const ParamDef& def : blockDesc->Params()) {
      const std::optional<ValueRange> range = AllowedRange(def);
      rows.push_back({def.internalName, blockDesc->Block().internalName, TypeName(def.type),
                      DefaultText(def), range ? RangeText(*range) : "-"});
    }
  }
  return rows;
}

}  // namespace

std::string ParameterTable(const ClassDesc2& classDesc) {
  const std::vector<Row> rows = ParameterRows(classDesc);
  std::array<std::size_t, 5> widths{};
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], row[c].size());
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // Pads to the column's width plus a gap of two: a 4-letter cell in a column of 10 gets 8
      // spaces. The last column gets none, so lines have no trailing blanks.
      if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
    }
    table += "  " + line + "\n";
  }
  return table;
}
