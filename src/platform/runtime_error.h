#pragma once
// The run-time error report: every fatal failure ends the run through
// RaiseRuntimeError, which unwinds to the program's top level; there the report
// "Runtime error CCC at SSSS:OOOO." is written and the code becomes the exit status.
//
// The place SSSS:OOOO names the failure site: SSSS is the subsystem, OOOO the
// site within it. Each subsystem names its sites beside the code that raises
// them; a new one takes a number not used yet:
//   1  the run             app/program_run.h
//   2  the worksheet reader  worksheet/worksheet_reader.h
//   4  the window stack    screen/window_stack.h

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace kaldrex {

class ConsoleBackend;

struct FailureSite {
  std::uint16_t Segment = 0;
  std::uint16_t Offset = 0;
};

inline constexpr int kErrorReadPastEnd = 100;
inline constexpr int kErrorHeapOverflow = 203;

// Thrown by RaiseRuntimeError; caught only at the program's top level.
struct RuntimeError {
  int Code = 0;
  FailureSite Site;
  std::string Detail;  // written on the line after the report when not empty
  // For those that go on past one (the recursive update): the name of the
  // file that failed, as it is on disk, and the system's reason when there
  // is one.
  std::string Subject;
  std::error_code Cause;
};

[[noreturn]] void RaiseRuntimeError(int code, FailureSite site, std::string detail = {});
[[noreturn]] void RaiseRuntimeError(RuntimeError error);

// "Runtime error 002 at 0002:0001."
std::string FormatRuntimeErrorReport(int code, FailureSite site);

// Gives the device back, writes the report (and its detail line) below the last
// screen, or to standard error when there is no device; returns the exit status.
int ReportRuntimeError(const RuntimeError& error, ConsoleBackend* device);

// Thrown to end the run at once with an exit status (Ctrl-C).
struct ProgramExit {
  int Status = 0;
};

}  // namespace kaldrex
