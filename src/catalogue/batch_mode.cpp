/*
 * Runs an update or a report with text streams in place of a screen: results go to out, failures
 * to err. An update scans first and goes on to finish only when the scan's count is not 0; a
 * report formats the stored list file and scans nothing. Both return 0 on success and 1 on
 * failure.
 */
#include "catalogue/batch_mode.h"

#include <ostream>

#include "browser/browse_screen.h"
#include "browser/catalogue_report.h"
#include "catalogue/list_file.h"
#include "catalogue/update_steps.h"

namespace kaldrex {

int RunBatchUpdate(Services& services, RunState& state, bool complete, std::ostream& out, std::ostream& err) {
  // Set before the scan, as both update steps are handed this state.
  state.UpdateMode = complete ? kUpdateComplete : kUpdateIncremental;
  if (ScanForUpdate(state, services) == 0) {
    err << "kaldrex: " << services.directories.CurrentDirectory() << "\n"
        << "kaldrex: ERROR - No Worksheet Files Found In Above Directory!\n";
    return 1;
  }
  const UpdateSummary summary = FinishUpdate(state, services);
  if (summary.write_error) {
    err << "kaldrex: " << kListFileName << " could not be written in " << services.directories.CurrentDirectory()
        << ": " << summary.write_error.message() << "\n";
    return 1;
  }
  out << summary.worksheets << (summary.worksheets == 1 ? " worksheet" : " worksheets") << ": " << summary.read
      << " read, " << summary.kept << " kept, " << summary.dropped << " dropped\n";
  return 0;
}

int RunBatchReport(FileService& files, DirectoryService& directories, std::ostream& out, std::ostream& err) {
  const FileContents contents = files.ReadWholeFile(std::string(kListFileName));
  if (contents.error) {
    err << "kaldrex: no list file " << kListFileName << " in " << directories.CurrentDirectory() << ": "
        << contents.error.message() << "\n";
    return 1;
  }
  out << FormatCatalogueReport(LoadBrowseState(contents.bytes));
  // Flushed before the test, so a write that fails only when buffered text goes out still returns
  // 1.
  out.flush();
  return out ? 0 : 1;
}

}  // namespace kaldrex
