/*
 * Builds the kit's option or range object from one parameter row, with the default picked for the
 * setup's kind.
 */
#include "framework/FrameworkParams.h"

#include "debris/DebrisMaterials.h"

namespace zyk {

std::vector<std::string> LabelsOf(const FrameworkParam& row) {
  std::vector<std::string> labels;
  for (const char* label : row.labels.fixed)
    if (label) labels.emplace_back(label);
  // Empty fixed slots gave no label, so after None and Auto the first material has index 2.
  if (row.labels.thenMaterials)
    for (const DebrisMaterial& m : kDebrisMaterials) labels.emplace_back(m.label);
  return labels;
}

std::shared_ptr<ffglqs::Param> MakeFrameworkParam(const FrameworkParam& row, int kind) {
  const float value = row.defaultValue.For(kind);
  if (row.kind == ParamKind::kOption)
    return ffglqs::ParamOption::Create(row.name, LabelsOf(row), static_cast<FFUInt32>(value));
  return ffglqs::ParamRange::Create(row.name, value, RangeStruct{row.min, row.max});
}

}  // namespace zyk
