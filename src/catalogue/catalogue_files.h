#pragma once
// The two files an update leaves: the names file and the list file, written
// together.

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/worksheet_entry.h"
#include "platform/file_service.h"

namespace kaldrex {

// Replaces the names file and then the list file for entries (stems, in
// their order, RealName set), each atomically; when the names file fails, the
// list file is not touched, so a list is never newer than its names (see
// name_map.h). The list is formatted on up to threads threads. hidden_names
// are those of the scan (ScanResult::HiddenNames), or null.
[[nodiscard]] std::error_code WriteCatalogueFiles(FileService& files, const std::vector<WorksheetEntry>& entries,
                                                  std::string_view catalogue_dir, std::string_view today_text,
                                                  unsigned threads, const std::vector<std::string>* hidden_names);

}  // namespace kaldrex
