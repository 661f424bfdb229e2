/*
 * Runs a command in a private tmux server, so that tests can see what it draws in a real terminal
 * and send it input. The constructor fills a temporary directory with a tmux configuration and a
 * shell script, then starts a detached session on them. The script leaves the command's pid,
 * terminal modes and exit status as files there, which the waiting methods poll. Everything sent
 * to tmux becomes one quoted shell command line, and captures with escapes can be parsed into
 * styled cells.
 */
#include "tmux_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace kaldrex::testing {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped quote
// and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The exit status is dropped, so a command that fails silently and one that prints nothing both
// give an empty string.
std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

// Nullopt means the file could not be opened; an empty file gives an empty string. The polling
// loops rely on the difference.
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Codes apply left to right on top of the current style, and unknown ones are ignored. Palette
// colours are stored as 1000 plus their index, so 38;5;31 gives 1031 and stays distinct from the
// plain code 31.
void ApplySgr(const std::vector<int>& codes, CapturedCell& style) {
  if (codes.empty()) {
    style = CapturedCell{};
    return;
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      style = CapturedCell{};
    } else if (code == 1) {
      style.Bold = true;
    } else if (code == 22) {
      style.Bold = false;
    } else if (code == 7) {
      style.Reverse = true;
    } else if (code == 27) {
      style.Reverse = false;
    } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
      style.Foreground = code;
    } else if (code == 39) {
      style.Foreground = -1;
    } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
      style.Background = code;
    } else if (code == 49) {
      style.Background = -1;
    } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? style.Foreground : style.Background) = 1000 + codes[i + 2];
      // Skips the 5 and the index; otherwise index 7 would be read again as reverse video.
      i += 2;
    }
  }
}

// The high bits of the lead byte give the length: 0xE2 starts a three-byte character. Stray
// continuation bytes count as one, so the parser still moves forward.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string FileText(const std::filesystem::path& path) { return ReadFile(path).value_or(""); }

CapturedScreen ParseCapture(const std::string& capture) {
  // One row exists from the start, so screen.back() is valid before the first newline.
  CapturedScreen screen(1);
  CapturedCell style;  // tmux carries the drawing state from one row to the next
  std::size_t i = 0;
  while (i < capture.size()) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      screen.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      // Only sequences ending in m change the style; others are consumed without effect. An
      // unterminated one leaves end at the capture's size, which ends the outer loop.
      if (end < capture.size() && capture[end] == 'm') {
        std::vector<int> codes;
        std::stringstream parameters(capture.substr(i + 2, end - i - 2));
        std::string code;
        while (std::getline(parameters, code, ';')) codes.push_back(code.empty() ? 0 : std::stoi(code));
        ApplySgr(codes, style);
      }
      i = end + 1;
    } else if (c == 0x1B) {
      i += 2;
    } else {
      CapturedCell cell = style;
      // The substring is clipped at the end of the capture, so the index advances by the glyph's
      // real size, not by the expected length.
      cell.Glyph = capture.substr(i, Utf8Length(c));
      screen.back().push_back(cell);
      i += cell.Glyph.size();
    }
  }
  // A final newline opens a row that holds nothing: "a\nb\n" gives two rows, not three. An empty
  // capture gives none.
  if (screen.back().empty()) screen.pop_back();
  return screen;
}

// A negative count takes the rest of the row. Otherwise the range is clipped: column 2 with count
// 3 in a row of four cells yields cells 2 and 3. The column must not be negative.
std::string RowText(const CapturedScreen& screen, int row, int column, int count) {
  std::string text;
  if (row < 0 || row >= static_cast<int>(screen.size())) return text;
  const auto& cells = screen[static_cast<std::size_t>(row)];
  const int end =
      count < 0 ? static_cast<int>(cells.size()) : std::min<int>(column + count, static_cast<int>(cells.size()));
  for (int i = column; i < end; ++i) text += cells[static_cast<std::size_t>(i)].Glyph;
  return text;
}

bool TmuxSession::TmuxAvailable() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& probe_mode, const PaneOptions& options)
    : TmuxSession(std::vector<std::string>{KALDREX_TERMINAL_PROBE, probe_mode}, options) {}

TmuxSession::TmuxSession(const std::vector<std::string>& command, const PaneOptions& options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kaldrex-terminal-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the pattern then holds the real directory name.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  Directory_ = pattern;
  // The prefix "kaldrex-terminal-" is 17 characters long, so substr(17) keeps just the random
  // suffix. Together with the pid it separates sessions that run at the same time.
  Server_ = "kaldrex-test-" + std::to_string(::getpid()) + "-" + Directory_.filename().string().substr(17);

  // With the status line off, the pane gets all the requested rows. A zero escape-time stops tmux
  // from holding back a lone escape byte to see whether a key sequence follows.
  std::ofstream(Directory_ / "tmux.conf") << "set -g default-terminal " << Quote(options.Term) << "\n"
                                          << "set -g status off\n"
                                          << "set -g remain-on-exit on\n"
                                          << "set -g escape-time 0\n";
  const std::string dir = Quote(Directory_.string());
  std::string quoted_command;
  for (const std::string& word : command) quoted_command += " " + Quote(word);
  // The inner sh records its own pid and then execs the command, so the pid file names the command
  // itself. Status 148 is 128 + 20, a job stopped by SIGTSTP on Linux; the script then waits for a
  // line of input before resuming it. The exit status is written under another name and moved into
  // place, so a reader never sees half of it. The closing sleep keeps the pane alive after the
  // command ends.
  std::ofstream(Directory_ / "pane.sh")
      << "dir=" << dir << "\n"
      << "export LC_ALL=" << Quote(options.Locale) << "\n"
      << (options.NoColor ? "export NO_COLOR=1\n" : "unset NO_COLOR\n")
      << (options.WorkingDirectory.empty() ? "" : "cd " + Quote(options.WorkingDirectory) + "\n") << "ulimit -c 0\n"
      << (options.JobControl ? "set -m\n" : "") << "sh -c 'echo $$ > \"$1/pid\"; shift; exec \"$@\"' probe \"$dir\""
      << quoted_command << "\n"
      << "status=$?\n"
      << (options.JobControl ? std::string("if [ \"$status\" = 148 ]; then\n"
                                           "  stty -a > \"$dir/modes.stopped\"\n"
                                           "  printf 'STOPPED>'\n"
                                           "  read line\n") +
                                   (options.BackgroundFirst ? "  bg\n  sleep 0.5\n" : "") +
                                   "  fg\n"
                                   "  status=$?\n"
                                   "fi\n"
                             : "")
      << "stty -a > \"$dir/modes\"\n"
      << "echo \"$status\" > \"$dir/status.new\" && mv \"$dir/status.new\" \"$dir/status\"\n"
      << "printf 'PROMPT>'\n"
      << "exec sleep 60\n";

  Tmux({"new-session", "-d", "-s", "probe", "-x", std::to_string(options.Columns), "-y", std::to_string(options.Rows),
        options.Shell + " " + Quote((Directory_ / "pane.sh").string())});
  std::string socket = Tmux({"display-message", "-p", "#{socket_path}"});
  if (!socket.empty() && socket.back() == '\n') socket.pop_back();
  Socket_ = socket;
  // Tmux() hides errors, so only the expected reply from exactly one session counts as a
  // successful start.
  Started_ = Tmux({"list-sessions", "-F", "ok"}) == "ok\n";
}

// The server is stopped before the files it uses are removed. The error_code overloads keep a
// failed removal from throwing out of the destructor.
TmuxSession::~TmuxSession() {
  if (!Server_.empty()) Tmux({"kill-server"});
  // The server leaves its socket behind.
  if (!Socket_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(Socket_, ignored);
  }
  if (!Directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(Directory_, ignored);
  }
}

// -L selects this session's own server and -f replaces the user's configuration, so neither
// affects the test.
std::string TmuxSession::Tmux(const std::vector<std::string>& arguments) const {
  std::string command = "tmux -u -L " + Quote(Server_) + " -f " + Quote((Directory_ / "tmux.conf").string());
  for (const std::string& argument : arguments) command += " " + Quote(argument);
  return RunCommand(command + " 2>/dev/null");
}

std::string TmuxSession::Capture(bool escapes) const {
  std::vector<std::string> arguments = {"capture-pane", "-p", "-t", "probe"};
  if (escapes) arguments.push_back("-e");
  return Tmux(arguments);
}

// The screen is read before the deadline is checked, so even a zero timeout gets one look. Rows
// are separated by newlines, so text that wraps does not match.
bool TmuxSession::WaitForText(const std::string& needle, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (Capture().find(needle) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Text that has not been drawn yet also counts as gone, so wait for it to appear first.
bool TmuxSession::WaitForTextGone(const std::string& needle, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (Capture().find(needle) == std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (const std::optional<std::string> status = ReadFile(Directory_ / "status")) return std::stoi(*status);
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// The trailing newline shows that the whole number has been written; without it, a partial pid
// could be returned.
std::optional<int> TmuxSession::ProbePid(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::optional<std::string> pid = ReadFile(Directory_ / "pid");
    if (pid && !pid->empty() && pid->back() == '\n') return std::stoi(*pid);
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// tmux looks up key names here, so "Enter" presses the key, whereas SendLiteral types its five
// letters.
void TmuxSession::SendKeys(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments = {"send-keys", "-t", "probe"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TmuxSession::SendLiteral(const std::string& text) const { Tmux({"send-keys", "-t", "probe", "-l", text}); }

// -p adds bracketed paste markers only if the program has asked for them; -d deletes the buffer
// afterwards.
void TmuxSession::Paste(const std::string& text) const {
  Tmux({"set-buffer", "-b", "test", text});
  Tmux({"paste-buffer", "-p", "-d", "-b", "test", "-t", "probe"});
}

// Bracketed paste wraps text in ESC[200~ and ESC[201~, so a visible "[20" means that markers
// reached the program.
bool TmuxSession::PasteArrivesAsTyped(const std::string& before) const {
  Paste("pasted");
  return WaitForText(before + "pasted") && Capture().find("[20") == std::string::npos;
}

// Writing to the pane's tty acts as program output, not as keyboard input.
void TmuxSession::WriteToTerminal(const std::string& bytes) const {
  const std::string tty = PaneFormat("#{pane_tty}");
  std::ofstream(tty, std::ios::binary) << bytes;
}

std::string TmuxSession::PaneFormat(const std::string& format) const {
  std::string value = Tmux({"display-message", "-p", "-t", "probe", format});
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

void TmuxSession::Resize(int columns, int rows) const {
  Tmux({"resize-window", "-t", "probe", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// Output is appended from this call onwards. Because of -o, a second call closes the pipe instead
// of opening another.
void TmuxSession::PipeOutputTo(const std::filesystem::path& file) const {
  Tmux({"pipe-pane", "-o", "-t", "probe", "cat >> " + Quote(file.string())});
}

// The script writes the modes before the status, so they are complete once WaitForExit has
// returned a value.
std::string TmuxSession::ModesAfterExit() const { return ReadFile(Directory_ / "modes").value_or(""); }

// Filled only under JobControl after a stop, and before STOPPED> is printed, so waiting for that
// text is enough.
std::string TmuxSession::ModesWhileStopped() const { return ReadFile(Directory_ / "modes.stopped").value_or(""); }

}  // namespace kaldrex::testing
