#include "catalogue/date_text.h"

namespace kaldrex {
namespace {

void PutTwoDigits(std::string& text, std::size_t at, std::int32_t value) {
  // Widened first so that the smallest int32 does not overflow.
  const std::int64_t remainder = ((static_cast<std::int64_t>(value) % 100) + 100) % 100;
  text[at] = static_cast<char>('0' + remainder / 10);
  text[at + 1] = static_cast<char>('0' + remainder % 10);
}

}  // namespace

std::string FormatDateText(std::int32_t month, std::int32_t day, std::int32_t year) {
  std::string text = "00-00-00";
  PutTwoDigits(text, 0, month);
  PutTwoDigits(text, 3, day);
  PutTwoDigits(text, 6, year);
  return text;
}

}  // namespace kaldrex
