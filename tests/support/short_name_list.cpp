/*
 * Wraps plain real names in table entries, has the catalogue's table form of AssignShortNames fill
 * in their names, and moves those out in table order, so result i belongs to real_names[i].
 */
#include "support/short_name_list.h"

#include "catalogue/short_names.h"
#include "catalogue/worksheet_entry.h"

namespace kaldrex {

std::vector<std::string> AssignShortNames(const std::vector<std::string>& real_names,
                                          const std::vector<std::string_view>& previous_stems) {
  std::vector<WorksheetEntry> table(real_names.size());
  for (std::size_t i = 0; i < table.size(); ++i) table[i].RealName = real_names[i];
  AssignShortNames(table, previous_stems);
  std::vector<std::string> names;
  names.reserve(table.size());
  for (WorksheetEntry& entry : table) names.push_back(std::move(entry.Name));
  return names;
}

}  // namespace kaldrex
