#include "catalogue/catalogue_files.h"

#include <array>
#include <memory>
#include <string>

#include "catalogue/list_file.h"
#include "catalogue/name_map.h"

namespace kaldrex {

CatalogueWrite WriteListFile(FileService& files, const std::vector<WorksheetEntry>& entries,
                             std::string_view catalogue_dir, std::string_view today_text, unsigned threads,
                             const std::vector<std::string>* hidden_names, const FileIdentity& list_as_read,
                             const CancelToken* cancel) {
  const std::array<std::string, 2> targets{std::string(kNameMapFileName), std::string(kListFileName)};
  const std::string& names_file = targets[0];
  const std::string& list_file = targets[1];
  // Each file's bytes are made just before it is staged and go with it, so
  // only one of them is held at a time. A staged file that goes unnamed,
  // when a stop unwinds this, leaves nothing behind.
  ThrowIfCancelled(cancel);
  const Staging names = files.Stage(names_file, FormatNameMap(entries), list_file);
  if (names.Error) return {CatalogueWriteStop::kNamesFile, names.Error};
  ThrowIfCancelled(cancel);
  const Staging list = files.Stage(list_file, FormatListFile(entries, catalogue_dir, today_text, threads), list_file);
  if (list.Error) return {CatalogueWriteStop::kListFile, list.Error};
  ThrowIfCancelled(cancel);
  // While both go to disk.
  files.SweepStrays(targets, hidden_names);
  // The last look: from the flush on, the files are written to the end.
  ThrowIfCancelled(cancel);
  if (const std::error_code error = files.Flush(*names.File)) return {CatalogueWriteStop::kNamesFile, error};
  if (const std::error_code error = files.Flush(*list.File)) return {CatalogueWriteStop::kListFile, error};

  // A hand edit saved while the update ran is not overwritten, and the names
  // stay those of the list that is there.
  const IdentifiedFile now = files.Identify(list_file);
  if (now.Error) return {CatalogueWriteStop::kListFile, now.Error};
  if (now.Identity != list_as_read) return {CatalogueWriteStop::kListChanged, {}};

  // From here only SIGKILL (or a failed rename) can leave new names beside
  // the old list.
  const std::unique_ptr<SignalHold> held = files.HoldEndingSignals();
  if (const std::error_code error = files.Commit(*names.File)) return {CatalogueWriteStop::kNamesFile, error};
  if (const std::error_code error = files.Commit(*list.File)) return {CatalogueWriteStop::kListFile, error};
  return {};
}

}  // namespace kaldrex
