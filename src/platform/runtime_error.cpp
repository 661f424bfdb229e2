/*
 * Carries a fatal failure as a thrown RuntimeError and later turns it into a report line and an
 * exit status.
 */
#include "platform/runtime_error.h"

#include <cstdio>
#include <iostream>

#include "platform/console_backend.h"

namespace kaldrex {

void RaiseRuntimeError(int code, FailureSite site, std::string detail) {
  throw RuntimeError{code, site, std::move(detail), {}, {}};
}

void RaiseRuntimeError(RuntimeError error) { throw std::move(error); }

std::string FormatRuntimeErrorReport(int code, FailureSite site) {
  char text[64];
  // The remainder keeps the code to three digits: 1203 prints as 203, 2 as 002.
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", code % 1000, site.Segment, site.Offset);
  return text;
}

int ReportRuntimeError(const RuntimeError& error, ConsoleBackend* device) {
  const std::string report = FormatRuntimeErrorReport(error.Code, error.Site);
  if (device != nullptr) {
    // The device is given back first, since the text belongs below the last screen.
    device->Restore();
    device->WriteAfterScreen(report);
    if (!error.Detail.empty()) device->WriteAfterScreen(error.Detail);
  } else {
    std::cerr << report << '\n';
    if (!error.Detail.empty()) std::cerr << error.Detail << '\n';
    std::cerr.flush();
  }
  // The whole code is returned, not the remainder that was printed.
  return error.Code;
}

}  // namespace kaldrex
