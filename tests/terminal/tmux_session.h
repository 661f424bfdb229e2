#pragma once
// A program (the terminal probe, or the real program) running in a pane of a
// private tmux server, for tests that look at a real terminal: keys go in with
// send-keys, the screen comes out of capture-pane. The program runs under a
// small shell script that, when it ends, records its exit status and the
// terminal's modes and then prints "PROMPT>" where a shell prompt would appear.
// Core dumps are off in the pane, so that crash tests leave no files behind.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kaldrex::testing {

struct PaneOptions {
  int Columns = 80;
  int Rows = 25;
  std::string Term = "tmux-256color";
  std::string Locale = "C.UTF-8";
  bool NoColor = false;
  std::string WorkingDirectory = {};  // of the program; empty: the test's
  // A shell with job control: when the program stops, the script records the
  // terminal's modes, prints "STOPPED>", waits for a line, and continues the
  // program in the foreground.
  bool JobControl = false;
  // With JobControl: the program is continued in the background (bg) first,
  // and brought to the foreground (fg) half a second later.
  bool BackgroundFirst = false;
  // The shell that runs the pane's script.
  std::string Shell = "sh";
};

// One screen cell of a capture: its glyph (UTF-8) and the SGR state it was
// drawn in (codes as written: 30-37/90-97 foreground, 40-47/100-107
// background, 1000 + n for a 256-colour index; -1 for the default).
struct CapturedCell {
  std::string Glyph;
  int Foreground = -1;
  int Background = -1;
  bool Bold = false;
  bool Reverse = false;
};

using CapturedScreen = std::vector<std::vector<CapturedCell>>;

// What another program might leave on a screen it writes to: text in
// several places ("JUNK JUNK", "more junk", "junk"), colours left on, the
// cursor shown, the keypad in its normal mode.
inline constexpr const char* kScreenJunk =
    "\x1b[41;33m\x1b[3;5HJUNK JUNK\x1b[12;40Hmore junk\x1b[25;70Hjunk\x1b[?25h\x1b[?1l\x1b>";

// A file's bytes; empty when it cannot be read.
std::string FileText(const std::filesystem::path& path);

// Splits the output of capture-pane (with or without -e) into rows of cells.
CapturedScreen ParseCapture(const std::string& capture);

// The glyphs of a row from a column on, count cells (or to the end), as UTF-8.
std::string RowText(const CapturedScreen& screen, int row, int column = 0, int count = -1);

class TmuxSession {
 public:
  static bool TmuxAvailable();

  // The terminal probe in one of its modes.
  TmuxSession(const std::string& probe_mode, const PaneOptions& options = {});
  // Any program with its arguments.
  TmuxSession(const std::vector<std::string>& command, const PaneOptions& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return Started_; }

  // The pane's text, one string per row; with escapes, SGR sequences included.
  std::string Capture(bool escapes = false) const;
  CapturedScreen CaptureScreen() const { return ParseCapture(Capture(true)); }

  // Polls the pane until its text contains needle; false on timeout.
  bool WaitForText(const std::string& needle, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Polls until the pane's text no longer contains needle; false on timeout.
  bool WaitForTextGone(const std::string& needle, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Polls until the probe has ended and its status is recorded.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  void SendKeys(const std::vector<std::string>& keys) const;
  void SendLiteral(const std::string& text) const;
  // Pastes text into the pane as a terminal would: between the bracketed
  // paste markers when the pane's program has turned bracketed paste on.
  void Paste(const std::string& text) const;
  // After the program gave the terminal back: true when a paste reaches the
  // shell's side as plain text, echoed right after the text before (the
  // last the pane shows): bracketed paste is off again.
  bool PasteArrivesAsTyped(const std::string& before = "PROMPT>") const;
  // Writes bytes straight to the pane's terminal, as another program would.
  void WriteToTerminal(const std::string& bytes) const;
  // A tmux format about the pane (such as #{cursor_flag}), expanded.
  std::string PaneFormat(const std::string& format) const;
  void Resize(int columns, int rows) const;
  // Copies everything the pane's program writes from now on into file.
  void PipeOutputTo(const std::filesystem::path& file) const;

  // The probe's process id (it writes it at start).
  std::optional<int> ProbePid(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // `stty -a` as run on the pane's terminal after the probe ended, and while
  // it was stopped (JobControl).
  std::string ModesAfterExit() const;
  std::string ModesWhileStopped() const;

  const std::filesystem::path& Directory() const { return Directory_; }

 private:
  std::string Tmux(const std::vector<std::string>& arguments) const;

  std::filesystem::path Directory_;
  std::string Server_;
  std::filesystem::path Socket_;
  bool Started_ = false;
};

}  // namespace kaldrex::testing
