#include "catalogue/catalogue_files.h"

#include <array>
#include <memory>
#include <string>

#include "catalogue/list_file.h"
#include "catalogue/name_map.h"

namespace kaldrex {

CatalogueWrite CatalogueWriting::StageNames(std::string_view bytes) {
  ThrowIfCancelled(Cancel_);
  Staging staged = Files_.Stage(std::string(kNameMapFileName), bytes, std::string(kListFileName));
  if (staged.Error) return {CatalogueWriteStop::kNamesFile, staged.Error};
  Names_ = std::move(staged.File);
  return {};
}

CatalogueWrite CatalogueWriting::StageList(std::string_view bytes) {
  ThrowIfCancelled(Cancel_);
  const std::string list_file(kListFileName);
  Staging staged = Files_.Stage(list_file, bytes, list_file);
  if (staged.Error) return {CatalogueWriteStop::kListFile, staged.Error};
  List_ = std::move(staged.File);
  return {};
}

CatalogueWrite CatalogueWriting::Finish(const std::vector<std::string>* hidden_names,
                                        const FileIdentity& list_as_read) {
  const std::array<std::string, 2> targets{std::string(kNameMapFileName), std::string(kListFileName)};
  ThrowIfCancelled(Cancel_);
  // While both go to disk.
  Files_.SweepStrays(targets, hidden_names);
  // The last look: from the flush on, the files are written to the end.
  ThrowIfCancelled(Cancel_);
  if (const std::error_code error = Files_.Flush(*Names_)) return {CatalogueWriteStop::kNamesFile, error};
  if (const std::error_code error = Files_.Flush(*List_)) return {CatalogueWriteStop::kListFile, error};

  // A hand edit saved while the update ran is not overwritten, and the names
  // stay those of the list that is there.
  const IdentifiedFile now = Files_.Identify(targets[1]);
  if (now.Error) return {CatalogueWriteStop::kListFile, now.Error};
  if (now.Identity != list_as_read) return {CatalogueWriteStop::kListChanged, {}};

  // From here only SIGKILL (or a failed rename) can leave new names beside
  // the old list.
  const std::unique_ptr<SignalHold> held = Files_.HoldEndingSignals();
  if (const std::error_code error = Files_.Commit(*Names_)) return {CatalogueWriteStop::kNamesFile, error};
  if (const std::error_code error = Files_.Commit(*List_)) return {CatalogueWriteStop::kListFile, error};
  return {};
}

CatalogueWrite WriteListFile(FileService& files, const std::vector<WorksheetEntry>& entries,
                             std::string_view catalogue_dir, std::string_view today_text, unsigned threads,
                             const std::vector<std::string>* hidden_names, const FileIdentity& list_as_read,
                             const CancelToken* cancel, std::span<const std::uint32_t> order) {
  CatalogueWriting writing(files, cancel);
  // Each file's bytes are made just before it is staged and go with it, so
  // only one of them is held at a time.
  if (const CatalogueWrite staged = writing.StageNames(FormatNameMap(entries, order, threads)); staged.Error)
    return staged;
  if (const CatalogueWrite staged =
          writing.StageList(FormatListFile(entries, catalogue_dir, today_text, threads, order));
      staged.Error)
    return staged;
  return writing.Finish(hidden_names, list_as_read);
}

}  // namespace kaldrex
