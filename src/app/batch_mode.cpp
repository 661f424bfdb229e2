#include "app/batch_mode.h"

#include <ostream>

#include "browser/catalogue_report.h"
#include "catalogue/catalogue_listing.h"
#include "catalogue/list_file.h"
#include "platform/printable_name.h"
#include "app/update_steps.h"

namespace kaldrex {

int RunBatchUpdate(Services& services, RunState& state, bool complete, std::ostream& out, std::ostream& err) {
  state.Mode = complete ? UpdateMode::kComplete : UpdateMode::kIncremental;
  const ScanOutcome scan = ScanForUpdate(state, services);
  const std::string directory = services.Directories.CurrentDirectory().Path;
  if (scan.ScanError) {
    err << "kaldrex: cannot read directory " << PrintableName(directory) << ": " << scan.ScanError.message() << "\n";
    return kExitUsage;
  }
  if (scan.Found == 0) {
    err << "kaldrex: " << PrintableName(directory) << "\n"
        << "kaldrex: ERROR - No Worksheet Files Found In Above Directory!\n";
    return 1;
  }
  const UpdateSummary summary = FinishUpdate(state, services);
  if (summary.WriteError) {
    err << "kaldrex: " << kListFileName << " could not be written in " << PrintableName(directory) << ": " << summary.WriteError.message() << "\n";
    return 1;
  }
  out << summary.Worksheets << (summary.Worksheets == 1 ? " worksheet" : " worksheets") << ": " << summary.Read
      << " read, " << summary.Kept << " kept, " << summary.Dropped << " dropped\n";
  return 0;
}

int RunBatchReport(FileService& files, DirectoryService& directories, std::ostream& out, std::ostream& err) {
  const ListingRead read = ReadListing(files);
  if (read.Error) {
    err << "kaldrex: no list file " << kListFileName << " in " << PrintableName(directories.CurrentDirectory().Path) << ": "
        << read.Error.message() << "\n";
    return 1;
  }
  out << FormatCatalogueReport(read.Listing);
  out.flush();
  return out ? 0 : 1;
}

}  // namespace kaldrex
