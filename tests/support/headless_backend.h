#pragma once
// A console device without a terminal, for tests: keys come from a script,
// pauses advance a virtual clock, tones are logged with their times, and the
// screen is whatever the shared cell array holds.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console_backend.h"

namespace kaldrex {

// Thrown by ReadKey when the key script is used up, so a run that waits for
// more keys than a test gave ends instead of hanging.
struct KeyScriptExhausted {};

struct ToneEvent {
  std::int64_t AtMs = 0;
  int FrequencyHz = 0;  // 0: tone off; -1: the bell character
  friend bool operator==(const ToneEvent&, const ToneEvent&) = default;
};

class HeadlessBackend : public ConsoleBackend {
 public:
  explicit HeadlessBackend(bool monochrome = false) : Monochrome_(monochrome) {}

  // Key script.
  void Push(KeyPress key) { Keys_.push_back(key); }
  void PushKey(std::uint8_t character) { Push(CharacterKey(character)); }
  void PushKeys(std::string_view characters) {
    for (char c : characters) PushKey(static_cast<std::uint8_t>(c));
  }
  void PushExtended(std::uint8_t scan_code) { Push(ExtendedKey(scan_code)); }
  // A paste of text: the key scan::kPaste, whose text TakePastedText gives.
  void PushPaste(std::string text) {
    PushExtended(scan::kPaste);
    Pastes_.push_back(std::move(text));
  }
  // The device changes to rows when the script reaches this key.
  void PushResize(int rows) {
    Push(ExtendedKey(scan::kResize));
    Resizes_.push_back(rows);
  }
  void SetRows(int rows) { Rows_ = rows; }
  std::size_t KeysLeft() const { return Keys_.size(); }

  std::int64_t NowMs() const { return NowMs_; }
  const std::vector<ToneEvent>& Tones() const { return Tones_; }
  // Number of 880 Hz tones started: one per two-tone beep.
  int BeepCount() const;
  const std::vector<std::string>& LinesAfterScreen() const { return AfterScreen_; }
  int KeyReads() const { return KeyReads_; }
  bool Restored() const { return Restored_; }
  const CellGrid& LastPresented() const { return LastPresented_; }

  void Present(const CellGrid& cells, int cursor_column, int cursor_row, CursorShape cursor) override;
  KeyPress ReadKey() override;
  void Pause(int milliseconds) override { NowMs_ += milliseconds; }
  void ToneOn(int frequency_hz) override { Tones_.push_back({NowMs_, frequency_hz}); }
  void ToneOff() override { Tones_.push_back({NowMs_, 0}); }
  void Bell() override { Tones_.push_back({NowMs_, -1}); }
  bool IsMonochrome() const override { return Monochrome_; }
  void Restore() override { Restored_ = true; }
  void WriteAfterScreen(std::string_view line) override { AfterScreen_.emplace_back(line); }
  std::string TakePastedText() override { return std::exchange(PastedText_, {}); }
  int Rows() const override { return Rows_; }

 private:
  std::deque<KeyPress> Keys_;
  std::deque<std::string> Pastes_;  // the texts of the pastes in Keys_
  std::string PastedText_;          // of the last paste read
  std::deque<int> Resizes_;         // the rows of the resizes in Keys_
  int Rows_ = kScreenRows;
  bool Monochrome_;
  std::int64_t NowMs_ = 0;
  std::vector<ToneEvent> Tones_;
  std::vector<std::string> AfterScreen_;
  int KeyReads_ = 0;
  bool Restored_ = false;
  CellGrid LastPresented_;
};

}  // namespace kaldrex
