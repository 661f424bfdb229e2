#include "catalogue/description_extraction.h"

#include "worksheet/worksheet_reader.h"

namespace kaldrex {

std::size_t ExtractDescriptions(FileService& files, std::vector<WorksheetEntry>& table) {
  std::size_t read = 0;
  WorksheetReader reader(files);
  for (WorksheetEntry& entry : table) {
    if (!entry.IsNew) continue;
    entry.Description = reader.ReadDescription(entry.RealName.empty() ? entry.Name : entry.RealName);
    ++read;
  }
  return read;
}

}  // namespace kaldrex
