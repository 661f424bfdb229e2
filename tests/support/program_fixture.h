#pragma once
// A whole program run on the headless backend, in a temporary directory of
// generated worksheets, with a fixed date and a recording printer.

#include <functional>
#include <span>
#include <string>

#include "app/program_run.h"
#include "app/run_state.h"
#include "platform/posix_directory_service.h"
#include "platform/posix_file_service.h"
#include "support/cell_text.h"
#include "support/fixed_date_service.h"
#include "support/recording_printer.h"
#include "support/screen_trace_backend.h"
#include "support/temp_dir.h"

namespace kaldrex::testing {

// Calls before_read with the number of keys read so far, before each key read,
// so a test can change the directory between two keys.
class ScriptedBackend : public ScreenTraceBackend {
 public:
  using ScreenTraceBackend::ScreenTraceBackend;
  KeyPress ReadKey() override {
    if (before_read) before_read(Reads_);
    ++Reads_;
    return ScreenTraceBackend::ReadKey();
  }
  std::function<void(int)> before_read;

 private:
  int Reads_ = 0;
};

// Real files, with failures and observers a test can switch on. on_replace
// and ReplaceError act where each file to be replaced is staged.
class HookedFileService : public PosixFileService {
 public:
  Staging Stage(const std::string& target, std::string_view bytes, const std::string& mode_from) override {
    if (on_replace) on_replace();
    if (ReplaceError) return {nullptr, ReplaceError};
    return PosixFileService::Stage(target, bytes, mode_from);
  }
  FileContents ReadWholeFile(const std::string& name) override {
    if (ReadError) return {{}, ReadError};
    return PosixFileService::ReadWholeFile(name);
  }
  std::function<void()> on_replace;
  std::error_code ReplaceError;
  std::error_code ReadError;
};

struct ProgramFixture {
  explicit ProgramFixture(bool monochrome = false) : Backend(monochrome), Screen(Backend) {}

  // Runs the program in the temporary directory with the keys pushed so far.
  int Run() {
    ScopedCurrentDirectory inside(Dir.path());
    State.StartDir = Dir.path().parent_path().string();
    return RunProgram(Screen, Services, State);
  }

  void AddWorksheet(std::string_view name, std::string_view label) const;
  std::string ListFile() const { return Dir.ReadFile("List123.Txt"); }
  bool ListFileExists() const;

  static std::string Text(const CellGrid& cells, int column, int row, int count) {
    return CellText(cells, column, row, count);
  }
  std::string Text(int column, int row, int count) const {
    return CellText(Screen.Console.Cells(), column, row, count);
  }
  // The screens shown at key reads whose row holds text at column.
  int ScreensShowing(int column, int row, std::string_view text) const;

  TempDir Dir;
  ScriptedBackend Backend;
  kaldrex::Screen Screen;
  HookedFileService Files;
  PosixDirectoryService Directories;
  FixedDateService Dates;
  RecordingPrinter Printer;
  kaldrex::Services Services{Files, Directories, Dates, Printer};
  RunState State;
};

}  // namespace kaldrex::testing
