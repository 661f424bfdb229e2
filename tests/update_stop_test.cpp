// An update stopped at each step of reading and writing its files in turn,
// then a plain update: every worksheet ends with its own description (its
// first label, or the one typed into the list by hand) whatever step the
// stop came at, also across a file that went and another of the same
// catalogue name that came.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/batch_mode.h"
#include "app/run_state.h"
#include "catalogue/list_file.h"
#include "platform/posix_file_service.h"
#include "platform/printer.h"
#include "support/plain_list_file.h"
#include "support/program_fixture.h"
#include "support/step_naming_file_service.h"

namespace kaldrex {
namespace {

namespace fs = std::filesystem;

// Ends the run by an exception of its own at its stop_at-th call of any
// step but a worksheet's read, and says which step that was.
class StopsAtCall : public testing::StepNamingFileService {
 public:
  struct Stopped {};

  StopsAtCall(FileService& inner, int stop_at) : StepNamingFileService(inner), StopAt_(stop_at) {}

  std::string StoppedAt;

 private:
  void AtStep(std::string step) override {
    if (++Calls_ != StopAt_) return;
    StoppedAt = std::move(step);
    throw Stopped{};
  }
  int StopAt_;
  int Calls_ = 0;
};

class StoppedUpdate : public ::testing::TestWithParam<bool> {
 protected:
  int Batch(FileService& files, bool complete) {
    const testing::ScopedCurrentDirectory inside(f->Dir.path());
    Services services{files, f->Directories, f->Dates, printer};
    RunState state;
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunBatchUpdate(services, state, complete, {out, err});
    EXPECT_EQ(err.str(), "");
    return status;
  }

  // A catalogued directory with a description typed in by hand; then a
  // worksheet goes and another of its catalogue name comes.
  void SetUpDirectory() {
    f = std::make_unique<testing::ProgramFixture>();
    f->AddWorksheet("stock.wk1", "Stock old");
    f->AddWorksheet("KEEP.WK1", "Keep label");
    f->AddWorksheet("OTHER.WK1", "Other label");
    PosixFileService files;
    ASSERT_EQ(Batch(files, true), 0);
    std::string list = f->ListFile();
    const std::size_t label = list.find("Keep label  ");
    ASSERT_NE(label, std::string::npos);
    list.replace(label, 12, "Keep by hand");
    f->Dir.WriteFile("List123.Txt", list);
    fs::remove(f->Dir / "stock.wk1");
    f->AddWorksheet("STOCK.WK1", "Stock new");
  }

  std::map<std::string, std::string> Descriptions() const {
    std::map<std::string, std::string> descriptions;
    for (const WorksheetEntry& entry : ParseListFile(f->ListFile())) {
      std::string text = entry.Description;
      text.erase(text.find_last_not_of(' ') + 1);
      descriptions[entry.Name] = text;
    }
    return descriptions;
  }

  std::unique_ptr<testing::ProgramFixture> f;
  NoPrinter printer;
};

TEST_P(StoppedUpdate, EveryStopLeavesEachWorksheetItsOwnDescription) {
  const bool complete = GetParam();
  bool completed = false;
  for (int stop_at = 1; !completed; ++stop_at) {
    SetUpDirectory();
    const std::string list_before = f->ListFile();
    PosixFileService real;
    StopsAtCall stopping(real, stop_at);
    try {
      EXPECT_EQ(Batch(stopping, complete), 0);
      completed = true;
    } catch (const StopsAtCall::Stopped&) {
    }
    SCOPED_TRACE("stopped at call " + std::to_string(stop_at) + ": " +
                 (completed ? std::string("not stopped") : stopping.StoppedAt));
    // A complete update that named its list has renewed every description.
    const bool renewed = complete && f->ListFile() != list_before;

    PosixFileService next_run;
    ASSERT_EQ(Batch(next_run, false), 0);
    const std::map<std::string, std::string> expected = {{"KEEP.WK1", renewed ? "Keep label" : "Keep by hand"},
                                                         {"OTHER.WK1", "Other label"},
                                                         {"STOCK.WK1", "Stock new"}};
    EXPECT_EQ(Descriptions(), expected);
    for (const auto& item : fs::directory_iterator(f->Dir.path()))
      EXPECT_FALSE(item.path().filename().string().ends_with(".tmp")) << item.path();
    ASSERT_LT(stop_at, 100) << "the update never ends";
  }
}

INSTANTIATE_TEST_SUITE_P(IncrementalAndComplete, StoppedUpdate, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Complete" : "Incremental";
                         });

}  // namespace
}  // namespace kaldrex
