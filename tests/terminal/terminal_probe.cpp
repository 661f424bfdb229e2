// A small program on the real terminal backend, driven by the terminal tests:
//
//   terminal_probe window   two framed windows; ends at the first key
//   terminal_probe keys     shows the code of every key read, and the text of
//                           every paste (P:text); ESC ends
//   terminal_probe glyphs   a key; all 256 codes as a 16x16 block; a key
//   terminal_probe beeps    a key; 2 beeps; a key; a window stack refusal
//                           (4 beeps); a key; the bell character; a key
//   terminal_probe error    a window, then a run-time error report
//
// Only keys mode blanks the screen and writes a farewell line at the end; the
// others leave their last screen as it is.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/runtime_error.h"
#include "screen/screen.h"
#include "terminal/terminal_backend.h"
#include "text/printable_name.h"
#include "worksheet/worksheet_reader.h"

namespace {

using kaldrex::Screen;

void ShowWindows(Screen& screen) {
  screen.Windows.InitWindows(7, 0);
  screen.Video.HideCursor();
  screen.Video.PutString(0, screen.Console.Rows() - 1, 15 + 16 * 1, "Bottom bar");
  screen.Windows.OpenWindow(5, 3, 44, 10, 14, 1, 2);
  screen.Windows.WindowTitle(" Probe ");
  screen.Console.MoveCursor(2, 2);
  screen.Console.Write("Framed text");
  screen.Windows.OpenWindow(48, 12, 75, 18, 15, 4, 4);
  screen.Windows.WindowTitle(" Blocks ");
  screen.Console.MoveCursor(2, 2);
  screen.Console.Write("Solid frame");
}

void RunWindow(Screen& screen) {
  ShowWindows(screen);
  screen.Console.WaitKey();
}

void RunKeys(Screen& screen) {
  kaldrex::Console& console = screen.Console;
  console.WriteLine("Press keys; ESC ends.");
  for (;;) {
    const int code = console.WaitKey(kaldrex::PasteKeys::kDeliver);
    if (code == 0) {
      const int scan_code = console.WaitKey(kaldrex::PasteKeys::kDeliver);
      if (scan_code == kaldrex::scan::kPaste) {
        console.WriteLine("P:" + kaldrex::PrintableName(console.TakePastedText()));
      } else {
        console.WriteLine("K:0," + std::to_string(scan_code));
      }
      continue;
    }
    console.WriteLine("K:" + std::to_string(code));
    if (code == 27) break;
  }
  console.ClearTextWindow();
  console.WriteLine("Probe finished.");
  console.Present();
}

void RunGlyphs(Screen& screen) {
  screen.Video.HideCursor();
  screen.Video.PutString(2, 0, 7, "Glyphs ready.");
  screen.Console.WaitKey();
  for (int row = 0; row < 16; ++row) {
    std::string codes;
    for (int column = 0; column < 16; ++column) codes.push_back(static_cast<char>(row * 16 + column));
    screen.Video.PutString(2, row + 2, 7, codes);
  }
  screen.Video.PutString(2, 0, 7, "Glyphs:      ");
  screen.Console.WaitKey();
}

void RunBeeps(Screen& screen) {
  screen.Windows.InitWindows(7, 0);
  screen.Console.WriteLine("Beeps ready.");
  screen.Console.WaitKey();
  screen.Video.Beep(2);
  screen.Console.WriteLine("Two beeps done.");
  screen.Console.WaitKey();
  screen.Windows.CloseWindow();  // none is open
  screen.Console.WriteLine("Refusal done.");
  screen.Console.WaitKey();
  screen.Console.Write("\a");
  screen.Console.WriteLine("Bell done.");
  screen.Console.WaitKey();
}

void RunError(Screen& screen) {
  ShowWindows(screen);
  screen.Console.Present();
  kaldrex::RaiseRuntimeError(kaldrex::kErrorReadPastEnd, kaldrex::kSiteWorksheetRead, "Worksheet: BROKEN.WK1");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "window";
  kaldrex::TerminalOpening opening = kaldrex::TerminalBackend::Open();
  if (!opening.Backend) {
    std::fprintf(stderr, "%s\n", opening.Error.c_str());
    return 2;
  }
  std::unique_ptr<kaldrex::TerminalBackend> backend = std::move(opening.Backend);
  Screen screen(*backend);
  try {
    if (mode == "window") {
      RunWindow(screen);
    } else if (mode == "keys") {
      RunKeys(screen);
    } else if (mode == "glyphs") {
      RunGlyphs(screen);
    } else if (mode == "beeps") {
      RunBeeps(screen);
    } else if (mode == "error") {
      RunError(screen);
    } else {
      backend->Restore();
      std::fprintf(stderr, "unknown mode\n");
      return 2;
    }
  } catch (const kaldrex::ProgramExit& exit) {
    return exit.Status;
  } catch (const kaldrex::RuntimeError& failure) {
    return kaldrex::ReportRuntimeError(failure, backend.get());
  }
  return 0;
}
