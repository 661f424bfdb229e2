#pragma once
// A console device without a terminal, for tests: keys come from a script,
// pauses advance a virtual clock, tones are logged with their times, and the
// screen is whatever the shared cell array holds.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_backend.h"

namespace kaldrex {

// Thrown by ReadKey when the key script is used up, so a run that waits for
// more keys than a test gave ends instead of hanging.
struct KeyScriptExhausted {};

struct ToneEvent {
  std::int64_t at_ms = 0;
  int frequency_hz = 0;  // 0: tone off; -1: the bell character
  friend bool operator==(const ToneEvent&, const ToneEvent&) = default;
};

class HeadlessBackend : public ConsoleBackend {
 public:
  explicit HeadlessBackend(bool monochrome = false) : monochrome_(monochrome) {}

  // Key script.
  void PushKey(std::uint8_t character) { keys_.push_back({character, 0}); }
  void PushKeys(std::string_view characters) {
    for (char c : characters) PushKey(static_cast<std::uint8_t>(c));
  }
  void PushExtended(std::uint8_t scan_code) { keys_.push_back({0, scan_code}); }
  std::size_t KeysLeft() const { return keys_.size(); }

  void SetMonochrome(bool monochrome) { monochrome_ = monochrome; }

  std::int64_t NowMs() const { return now_ms_; }
  const std::vector<ToneEvent>& Tones() const { return tones_; }
  // Number of 880 Hz tones started: one per two-tone beep.
  int BeepCount() const;
  const std::vector<std::string>& LinesAfterScreen() const { return after_screen_; }
  int PresentCount() const { return presents_; }
  int KeyReads() const { return key_reads_; }
  bool Restored() const { return restored_; }
  CursorShape LastCursorShape() const { return cursor_; }
  const CellGrid& LastPresented() const { return last_presented_; }

  void Present(const CellGrid& cells, int cursor_column, int cursor_row, CursorShape cursor) override;
  KeyPress ReadKey() override;
  void Pause(int milliseconds) override { now_ms_ += milliseconds; }
  void ToneOn(int frequency_hz) override { tones_.push_back({now_ms_, frequency_hz}); }
  void ToneOff() override { tones_.push_back({now_ms_, 0}); }
  void Bell() override { tones_.push_back({now_ms_, -1}); }
  bool IsMonochrome() const override { return monochrome_; }
  void Restore() override { restored_ = true; }
  void WriteAfterScreen(std::string_view line) override { after_screen_.emplace_back(line); }

 private:
  std::deque<KeyPress> keys_;
  bool monochrome_;
  std::int64_t now_ms_ = 0;
  std::vector<ToneEvent> tones_;
  std::vector<std::string> after_screen_;
  int presents_ = 0;
  int key_reads_ = 0;
  bool restored_ = false;
  CursorShape cursor_;
  CellGrid last_presented_;
};

}  // namespace kaldrex
