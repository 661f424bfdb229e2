#include "catalogue/catalogue_files.h"

#include <array>
#include <string>

#include "catalogue/list_file.h"
#include "catalogue/name_map.h"

namespace kaldrex {

std::error_code WriteCatalogueFiles(FileService& files, const std::vector<WorksheetEntry>& entries,
                                    std::string_view catalogue_dir, std::string_view today_text, unsigned threads,
                                    const std::vector<std::string>* hidden_names) {
  const std::array<FileReplacement, 2> replacements{{
      {std::string(kNameMapFileName), [&entries] { return FormatNameMap(entries); }},
      {std::string(kListFileName),
       [&] { return FormatListFile(entries, catalogue_dir, today_text, threads); }},
  }};
  return files.ReplaceFiles(replacements, hidden_names);
}

}  // namespace kaldrex
